# Install rules: the program folder under lib/velto, the velto command, the
# desktop entry, the hicolor icons and the AppStream metadata; a Debian
# package of the same layout with `cpack -G DEB`.
include(GNUInstallDirs)

# The program folder of an installed copy (Debian keeps private programs
# under /usr/lib/<package>). Read-only there: each user's state goes to
# $XDG_DATA_HOME/Tavoro/Velto (product/state_folder.h).
set(VELTO_INSTALL_PROGRAM_DIR "lib/velto" CACHE STRING "Program folder, relative to the prefix")
# Where the metadata's screenshots (docs/screenshots) are published.
set(VELTO_SCREENSHOT_BASE_URL "${VELTO_MAKER_SITE}velto/screenshots/"
    CACHE STRING "Address of the published screenshots, ending in /")

install(TARGETS Velto Update Softpick velto-session RUNTIME DESTINATION ${VELTO_INSTALL_PROGRAM_DIR})
install(TARGETS velto_webext LIBRARY DESTINATION ${VELTO_INSTALL_PROGRAM_DIR}/webext)
install(DIRECTORY ${VELTO_PROGRAM_DIR}/icons DESTINATION ${VELTO_INSTALL_PROGRAM_DIR})

# bin/velto: a relative link, so that the tree can move (a DESTDIR, a .deb).
file(RELATIVE_PATH VELTO_LINK_TARGET /${CMAKE_INSTALL_BINDIR}
     /${VELTO_INSTALL_PROGRAM_DIR}/Velto)
install(CODE "
  set(bin \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  file(MAKE_DIRECTORY \"\${bin}\")
  file(CREATE_LINK \"${VELTO_LINK_TARGET}\" \"\${bin}/velto\" SYMBOLIC)
  message(STATUS \"Installing: \${bin}/velto -> ${VELTO_LINK_TARGET}\")")

install(FILES launcher/desktop/com.tavoro.Velto.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
configure_file(launcher/desktop/com.tavoro.Velto.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/com.tavoro.Velto.metainfo.xml @ONLY)
install(FILES ${CMAKE_BINARY_DIR}/com.tavoro.Velto.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)

# Every size the program icon is rendered at, and the drawing itself.
foreach(size 256 128 96 80 72 64 48 32 16)
  install(FILES ${VELTO_PROGRAM_DIR}/icons/velto-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
          RENAME velto.png)
endforeach()
install(FILES launcher/icons/velto.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

set(CPACK_PACKAGE_NAME velto)
set(CPACK_PACKAGE_VENDOR Tavoro)
set(CPACK_PACKAGE_CONTACT "Tavoro <support@tavoro.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Game box: the games of this computer in one window")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Windows games start through Wine (32-bit ones need wine32, of the i386
# architecture); the launcher runs (and says what is missing) without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine, wine64, wine32:i386")
set(CPACK_GENERATOR DEB)
include(CPack)
