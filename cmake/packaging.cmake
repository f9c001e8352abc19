# What an install puts beside the program, and the Debian package made from
# the same install by `cpack -G DEB` in the build directory.
include(GNUInstallDirs)

install(FILES ${CMAKE_SOURCE_DIR}/docs/quiplet.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# CMAKE_INSTALL_DOCDIR is share/doc/quiplet. The sample tagline file goes
# there too, so a new user has something to point /T at.
install(FILES ${CMAKE_SOURCE_DIR}/docs/QUIPLET.DOC ${CMAKE_SOURCE_DIR}/TAGLINES.TXT
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quiplet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The quiplet developers")
set(CPACK_PACKAGE_CONTACT "The quiplet developers <quiplet@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "shows a random tagline in a box on a text console")
# Debian shows the long description as it stands: lines of at most 72.
string(CONCAT CPACK_PACKAGE_DESCRIPTION
    "quiplet draws one line at random from a plain-text file of taglines\n"
    "and shows it centred on an 80-column text screen, framed in a box of\n"
    "code-page-437 line-drawing characters, in colours chosen by name.\n"
    "Enter draws another, Esc ends. With /O or /A it writes the boxed\n"
    "tagline once to a file instead, plain or with ANSI colour sequences.\n"
    "It keeps the manners of a DOS program: /X options, drive-letter\n"
    "paths, CR LF text.")
# Installed under /usr, as a distribution's own packages are.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# The build type keeps debug information; the package does not need it.
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Depends line comes from the shared libraries the binary links (the C
# library; the C++ runtime is linked in), worked out by dpkg-shlibdeps from
# the dpkg-dev package.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)
