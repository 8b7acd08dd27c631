# The privacy finders' models: installed into models/ by scripts/install-privacy-models.sh, not
# committed; copied to models/ beside the programs at every build when present, and installed
# with the package. Without them the finders use OpenCV's cascades.
add_custom_target(kov_privacy_models ALL
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KOV_BIN_DIR}/models
  COMMAND ${CMAKE_COMMAND} -DSRC=${CMAKE_SOURCE_DIR}/models -DDST=${KOV_BIN_DIR}/models
          -P ${CMAKE_CURRENT_LIST_DIR}/copy_privacy_models.cmake
  COMMENT "Copying the privacy models beside the programs"
  VERBATIM)
include(GNUInstallDirs)
add_dependencies(kov_privacy kov_privacy_models)
install(DIRECTORY ${KOV_BIN_DIR}/models DESTINATION ${CMAKE_INSTALL_DATADIR}/kov-manager)
