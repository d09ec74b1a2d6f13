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

# The installed programs carry no test switches (common/test_hooks.h): each
# is the program folder's one linked again, from the same objects, with
# common/no_test_hooks.cpp, whose definitions keep the linker from taking
# test_hooks.o out of velto_common. Into build/installed/, installed under
# the program's own name.
add_library(velto_no_test_hooks OBJECT common/no_test_hooks.cpp)
velto_target_defaults(velto_no_test_hooks)
set(VELTO_INSTALLED_PROGRAMS)
foreach(program Velto Update Softpick)
  add_executable(${program}_installed $<TARGET_OBJECTS:${program}> $<TARGET_OBJECTS:velto_no_test_hooks>)
  get_target_property(program_libraries ${program} LINK_LIBRARIES)
  target_link_libraries(${program}_installed PRIVATE ${program_libraries})
  set_target_properties(${program}_installed PROPERTIES
    OUTPUT_NAME ${program} LINKER_LANGUAGE CXX
    RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/installed
    INSTALL_RPATH "$ORIGIN")
  list(APPEND VELTO_INSTALLED_PROGRAMS ${program}_installed)
endforeach()
install(TARGETS ${VELTO_INSTALLED_PROGRAMS} velto-session RUNTIME DESTINATION ${VELTO_INSTALL_PROGRAM_DIR})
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

# What a distribution asks of a package: the manual page of the velto
# command and the changelog, compressed without a time stamp (gzip -n), so
# that two builds give the same files; the copyright file, machine-readable.
set(VELTO_PACKAGE_FILES ${CMAKE_BINARY_DIR}/package-files)
add_custom_command(OUTPUT ${VELTO_PACKAGE_FILES}/velto.1.gz ${VELTO_PACKAGE_FILES}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VELTO_PACKAGE_FILES}
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/launcher/desktop/velto.1
          ${PROJECT_SOURCE_DIR}/cmake/package/changelog ${VELTO_PACKAGE_FILES}
  COMMAND gzip -9nf ${VELTO_PACKAGE_FILES}/velto.1 ${VELTO_PACKAGE_FILES}/changelog
  DEPENDS launcher/desktop/velto.1 cmake/package/changelog
  COMMENT "Compressing the manual page and the changelog" VERBATIM)
add_custom_target(velto_package_files ALL
  DEPENDS ${VELTO_PACKAGE_FILES}/velto.1.gz ${VELTO_PACKAGE_FILES}/changelog.gz)
install(FILES ${VELTO_PACKAGE_FILES}/velto.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES cmake/package/copyright ${VELTO_PACKAGE_FILES}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/velto)
# The changelog's first entry is this version: a release bumps both.
file(STRINGS cmake/package/changelog VELTO_CHANGELOG_TOP LIMIT_COUNT 1)
if(NOT VELTO_CHANGELOG_TOP MATCHES "^velto \\(${PROJECT_VERSION}\\) ")
  message(FATAL_ERROR "cmake/package/changelog starts with \"${VELTO_CHANGELOG_TOP}\": "
                      "its first entry must be velto (${PROJECT_VERSION})")
endif()

set(CPACK_PACKAGE_NAME velto)
set(CPACK_PACKAGE_VENDOR Tavoro)
set(CPACK_PACKAGE_CONTACT "Tavoro <support@tavoro.com>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Game box: the games of this computer in one window")
set(CPACK_PACKAGE_DESCRIPTION
    "Velto collects the games installed on the computer in one window, shows\n"
    "them as a grid of pictures with their names, starts them with one click\n"
    "(Windows games through Wine) and keeps a row of the games played last,\n"
    "with the time each was played. A tray icon stays while the window is\n"
    "closed, and velto --list, --run and --stop reach the library from the\n"
    "command line.\n"
    "\n"
    "The package also holds Update, which installs new releases, and\n"
    "Softpick, which offers the software a game recommends.")
string(REPLACE ";" "" CPACK_PACKAGE_DESCRIPTION "${CPACK_PACKAGE_DESCRIPTION}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# A program that starts games, not a game: "games" is for the games of
# /usr/games.
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# Without the debug information (most of the programs' size in a
# RelWithDebInfo build).
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Windows games start through Wine (32-bit ones need wine32, of the i386
# architecture); the launcher runs (and says what is missing) without it.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "wine, wine64, wine32:i386")
set(CPACK_GENERATOR DEB)
include(CPack)
