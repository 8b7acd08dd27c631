# What a Debian user expects beside the programs: manual pages and both programs' bash completion,
# both written at build time from the programs' own --help texts (packaging/*.sh), the
# AppStream metainfo, and the package's copyright file and changelog.
set(KOV_PACKAGE_MAINTAINER "KOV Manager developers <kov-manager@example.org>" CACHE STRING
    "Maintainer of the Debian package (name <address>), also named in its changelog")
set(KOV_DOC_BUILD_DIR ${CMAKE_BINARY_DIR}/doc)
set(kov_doc_outputs "")
# The programs run headless at build time; a sanitizer build need not report their leaks.
set(kov_run_headless ${CMAKE_COMMAND} -E env QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0)

add_custom_command(OUTPUT ${KOV_DOC_BUILD_DIR}/kovtool.1.gz
  COMMAND ${kov_run_headless} bash ${CMAKE_SOURCE_DIR}/packaging/man_page.sh
          ${KOV_DOC_BUILD_DIR}/kovtool.1.gz kovtool ${PROJECT_VERSION}
          "the engine and features of KOV Manager without a window" $<TARGET_FILE:kovtool>
          --commands --see-also "kov-manager(1)"
  DEPENDS kovtool ${CMAKE_SOURCE_DIR}/packaging/man_page.sh
  COMMENT "Writing kovtool's manual page from its help texts"
  VERBATIM)
add_custom_command(OUTPUT ${KOV_DOC_BUILD_DIR}/kovtool.bash
  COMMAND ${kov_run_headless} bash ${CMAKE_SOURCE_DIR}/packaging/bash_completion.sh
          ${KOV_DOC_BUILD_DIR}/kovtool.bash kovtool $<TARGET_FILE:kovtool> --commands
  DEPENDS kovtool ${CMAKE_SOURCE_DIR}/packaging/bash_completion.sh
  COMMENT "Writing kovtool's bash completion from its help texts"
  VERBATIM)
list(APPEND kov_doc_outputs ${KOV_DOC_BUILD_DIR}/kovtool.1.gz ${KOV_DOC_BUILD_DIR}/kovtool.bash)
install(FILES ${KOV_DOC_BUILD_DIR}/kovtool.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${KOV_DOC_BUILD_DIR}/kovtool.bash DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions
        RENAME kovtool)

if(KOV_BUILD_GUI)
  add_custom_command(OUTPUT ${KOV_DOC_BUILD_DIR}/kov-manager.1.gz
    COMMAND ${kov_run_headless} bash ${CMAKE_SOURCE_DIR}/packaging/man_page.sh
            ${KOV_DOC_BUILD_DIR}/kov-manager.1.gz kov-manager ${PROJECT_VERSION}
            "player and manager for the recordings of KOV car video recorders"
            $<TARGET_FILE:kov-manager> --see-also "kovtool(1)"
    DEPENDS kov-manager ${CMAKE_SOURCE_DIR}/packaging/man_page.sh
    COMMENT "Writing kov-manager's manual page from its help text"
    VERBATIM)
  add_custom_command(OUTPUT ${KOV_DOC_BUILD_DIR}/kov-manager.bash
    COMMAND ${kov_run_headless} bash ${CMAKE_SOURCE_DIR}/packaging/bash_completion.sh
            ${KOV_DOC_BUILD_DIR}/kov-manager.bash kov-manager $<TARGET_FILE:kov-manager>
    DEPENDS kov-manager ${CMAKE_SOURCE_DIR}/packaging/bash_completion.sh
    COMMENT "Writing kov-manager's bash completion from its help text"
    VERBATIM)
  list(APPEND kov_doc_outputs ${KOV_DOC_BUILD_DIR}/kov-manager.1.gz ${KOV_DOC_BUILD_DIR}/kov-manager.bash)
  install(FILES ${KOV_DOC_BUILD_DIR}/kov-manager.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
  install(FILES ${KOV_DOC_BUILD_DIR}/kov-manager.bash
          DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions RENAME kov-manager)

  set(KOV_METAINFO_ID io.github.kov_manager.KovManager)
  configure_file(${CMAKE_SOURCE_DIR}/resources/kov-manager.metainfo.xml.in
                 ${KOV_DOC_BUILD_DIR}/${KOV_METAINFO_ID}.metainfo.xml @ONLY)
  install(FILES ${KOV_DOC_BUILD_DIR}/${KOV_METAINFO_ID}.metainfo.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
endif()

# The package's own documents: the copyright file (machine-readable) and the changelog,
# compressed without a time stamp so that two builds give the same bytes.
configure_file(${CMAKE_SOURCE_DIR}/packaging/copyright ${KOV_DOC_BUILD_DIR}/copyright @ONLY)
configure_file(${CMAKE_SOURCE_DIR}/packaging/changelog.in ${KOV_DOC_BUILD_DIR}/changelog @ONLY)
add_custom_command(OUTPUT ${KOV_DOC_BUILD_DIR}/changelog.gz
  COMMAND gzip -9nkf ${KOV_DOC_BUILD_DIR}/changelog
  DEPENDS ${KOV_DOC_BUILD_DIR}/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
list(APPEND kov_doc_outputs ${KOV_DOC_BUILD_DIR}/changelog.gz)
install(FILES ${KOV_DOC_BUILD_DIR}/copyright ${KOV_DOC_BUILD_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/kov-manager)

add_custom_target(kov_docs ALL DEPENDS ${kov_doc_outputs})
