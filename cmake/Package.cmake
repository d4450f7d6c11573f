# The Debian package: cpack -G DEB in the build directory makes jinglox_VERSION_ARCH.deb.
# Dependencies are found from the shared libraries the programs link (dpkg-shlibdeps, dpkg-dev).
set(CPACK_PACKAGE_NAME jinglox)
set(CPACK_PACKAGE_VENDOR "Jinglox developers")
set(CPACK_PACKAGE_CONTACT "Jinglox developers <jinglox@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "radio station playout: studio player and AutoCart editor")
set(CPACK_PACKAGE_DESCRIPTION
    "Jinglox plays the numbered groups of an AutoCart play list on air, fires three cart lists
for jingles from function keys or console buttons, keeps a day log and resumes after a crash.
Sequara builds the AutoCart files; acrtool checks them on the command line.")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The log viewer falls back to the desktop's opener (xdg-open) when no viewer is set up.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "xdg-utils")
# The desktop's "open with" menus and file types are refreshed by triggers of these packages.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "shared-mime-info, desktop-file-utils, hicolor-icon-theme")

# The changelog, gzipped, where Debian keeps a package's changelog. Its first entry must name the
# project's version.
file(STRINGS ${PROJECT_SOURCE_DIR}/packaging/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^jinglox \\(${PROJECT_VERSION}\\)")
  message(FATAL_ERROR "packaging/changelog: the first entry is not version ${PROJECT_VERSION}")
endif()
set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.Debian.gz)
add_custom_command(OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND gzip -9n -c ${PROJECT_SOURCE_DIR}/packaging/changelog > ${changelog_gz}
  DEPENDS ${PROJECT_SOURCE_DIR}/packaging/changelog)
add_custom_target(changelog ALL DEPENDS ${changelog_gz})
install(FILES ${changelog_gz} DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/jinglox)

install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/jinglox)

include(CPack)
