# Installing (cmake --install build --prefix PREFIX) and the Debian package (cpack -G DEB).
# The programs go to bin/; what they read beside themselves in a build tree goes to
# share/kov-manager/, where they look next (found from bin/, so a moved prefix still works).
include(GNUInstallDirs)
set(KOV_DATA_DIR ${CMAKE_INSTALL_DATADIR}/kov-manager)

install(TARGETS kovtool RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

if(KOV_BUILD_GUI)
  file(RELATIVE_PATH data_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_FULL_DATADIR}/kov-manager)
  # On the one file that reads it, so that the precompiled headers of the Qt layers suit their tests too.
  set_property(SOURCE ${CMAKE_SOURCE_DIR}/platform/qt/program_paths.cpp APPEND PROPERTY
               COMPILE_DEFINITIONS KOV_DATA_FROM_BIN="${data_from_bin}")

  install(TARGETS kov-manager RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  # The map page with its script and style, and the sample language file.
  install(FILES ${KOV_BIN_DIR}/map.html ${CMAKE_SOURCE_DIR}/resources/kov_lang.ini
          DESTINATION ${KOV_DATA_DIR})
  install(DIRECTORY ${CMAKE_SOURCE_DIR}/resources/map DESTINATION ${KOV_DATA_DIR})
  # The page's library is the system's (libjs-leaflet, a dependency of the package): map/leaflet
  # links to it, relative to where the page is installed (../../javascript/leaflet under /usr).
  install(CODE "
    set(map_dir \"\${CMAKE_INSTALL_PREFIX}/${KOV_DATA_DIR}/map\")
    file(RELATIVE_PATH target \"\${map_dir}\" \"${KOV_LEAFLET_DIR}\")
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${map_dir}\")
    file(CREATE_LINK \"\${target}\" \"\$ENV{DESTDIR}\${map_dir}/leaflet\" SYMBOLIC)
    message(STATUS \"Linking: \$ENV{DESTDIR}\${map_dir}/leaflet -> \${target}\")")
  install(FILES ${CMAKE_SOURCE_DIR}/resources/kov-manager.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # The record files' type (by extension and first bytes), named in the desktop entry's MimeType=.
  install(FILES ${CMAKE_SOURCE_DIR}/resources/kov-manager-mime.xml
          DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kov-manager.xml)
  install(FILES ${KOV_ICON_SVG} DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size IN LISTS KOV_ICON_SIZES)
    install(FILES ${KOV_ICON_DIR}/${size}x${size}/apps/kov-manager.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

include(${CMAKE_CURRENT_LIST_DIR}/KovDocs.cmake)

set(CPACK_PACKAGE_NAME kov-manager)
set(CPACK_PACKAGE_VENDOR "KOV Manager developers")
set(CPACK_PACKAGE_CONTACT "${KOV_PACKAGE_MAINTAINER}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Player and manager for KOV car video recorder recordings")
# Debian's extended description: lines of at most 80 columns (CPack indents them).
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Plays the recordings of KOV-series car video recorders forwards and"
  "backwards at five speeds, shows their G-sensor, speed and GPS data with a"
  "chart and a map, saves and prints stills, backs recordings up (as copies"
  "or AVI files) and writes the recorder's settings onto its card.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_INSTALL_DIRECTORY kov-manager)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION video)
# Libraries the programs link come from dpkg-shlibdeps; what is loaded at run time only is named.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libqt6sql6-sqlite, libjs-leaflet, fonts-liberation, fonts-dejavu-core")
# The library on a PostgreSQL server needs Qt's driver for it.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "libqt6sql6-psql")
include(CPack)
