# What `cmake --install` puts under the prefix beside the programs, and the
# Debian package `cpack -G DEB` makes of it.
set(RZ_APP_ID io.github.rezarudo.REZarudo)
# The day this version was released; moves with the project's version.
set(RZ_RELEASE_DATE 2026-12-13)
set(RZ_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})

install(FILES ${RZ_PACKAGING_DIR}/${RZ_APP_ID}.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(${RZ_PACKAGING_DIR}/${RZ_APP_ID}.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/packaging/${RZ_APP_ID}.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${RZ_APP_ID}.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size 48 256)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/images/app-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME ${RZ_APP_ID}.png)
endforeach()

set(CPACK_PACKAGE_NAME rezarudo)
set(CPACK_PACKAGE_VENDOR "REZarudo developers")
set(CPACK_PACKAGE_CONTACT "REZarudo developers <rezarudo@example.org>")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "remote control for KX-series oscilloscopes on the network")
# Lines kept short: they are shown as they are by apt.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
       "REZarudo controls a KX-series four-channel oscilloscope over TCP port\n"
       "5198 from a desktop window with a Japanese user interface. It identifies\n"
       "the instrument, manages the setup files of its internal memory and card\n"
       "(recall, save, delete, rename, sort, copy to and from the PC), captures\n"
       "its screen as numbered bitmaps, edits its front panel and runs scripts\n"
       "of its commands.\n"
       "The package also contains kxsim, a simulated instrument on the loopback\n"
       "address for trying the program without one.")
set(CPACK_PACKAGE_HOMEPAGE_URL "https://rezarudo.example.org/")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no library dependency names it: the platform plugins
# that open windows, Qt's own Japanese texts (buttons, file dialogs), a
# Japanese font, and the opener of the help file.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, qt6-translations-l10n")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "fonts-noto-cjk, xdg-utils")
include(CPack)
