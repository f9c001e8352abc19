# What an install puts beside the program, and the packages made from the
# same install by cpack in the build directory (`cpack -G DEB`; scripts/package
# makes the Debian package with the distribution's build flags).
include(GNUInstallDirs)

# --- Package description, shared by every generator -------------------------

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
# The build type keeps debug information; a package does not need it.
set(CPACK_STRIP_FILES ON)

# --- Documents as a distribution ships them -----------------------------------

set(QUIPLET_PACKAGING_DIR ${CMAKE_BINARY_DIR}/packaging)
file(MAKE_DIRECTORY ${QUIPLET_PACKAGING_DIR})

# The machine-readable copyright file, made from LICENSE so that the terms
# are written down once: its copyright line, then its paragraphs in the
# file's own notation (a leading blank on every line, "." for an empty one).
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/LICENSE)
file(READ ${CMAKE_SOURCE_DIR}/LICENSE license_text)
if(NOT license_text MATCHES "Copyright \\(c\\) ([^\n]+)\n\n(.+)$")
  message(FATAL_ERROR "LICENSE holds no copyright line followed by the terms")
endif()
set(QUIPLET_COPYRIGHT "${CMAKE_MATCH_1}")
string(STRIP "${CMAKE_MATCH_2}" license_terms)
string(REPLACE "\n\n" "\n.\n" license_terms "${license_terms}")
string(REPLACE "\n" "\n " license_terms "${license_terms}")
set(QUIPLET_LICENSE_TERMS " ${license_terms}")
configure_file(${CMAKE_SOURCE_DIR}/cmake/debian/copyright.in ${QUIPLET_PACKAGING_DIR}/copyright
               @ONLY)

# The manual page and the change log are installed compressed, as man and a
# distribution expect, and so is QUIPLET.DOC in the Debian package, which
# compresses every document over 4 kB. gzip -n leaves the name and time out
# of the header, so the same text always gives the same bytes.
find_program(GZIP_PROGRAM gzip REQUIRED)
set(compressed_documents)
foreach(document ${CMAKE_SOURCE_DIR}/docs/quiplet.1 ${CMAKE_SOURCE_DIR}/cmake/debian/changelog
                 ${QUIPLET_MANUAL})
  get_filename_component(name ${document} NAME)
  set(compressed ${QUIPLET_PACKAGING_DIR}/${name}.gz)
  add_custom_command(
    OUTPUT ${compressed}
    COMMAND ${GZIP_PROGRAM} -9 -n -c ${document} > ${compressed}
    DEPENDS ${document}
    COMMENT "Compressing ${name}"
    VERBATIM)
  list(APPEND compressed_documents ${compressed})
endforeach()
add_custom_target(quiplet_documents ALL DEPENDS ${compressed_documents})
# The manual's edition is made by its own target; made once, first.
add_dependencies(quiplet_documents manual)

# --- Installed files ------------------------------------------------------------

# A stripped install (cmake --install --strip, and every package) also drops
# the two sections that strip keeps and that only name the tools used.
install(CODE "set(quiplet_strip \"${CMAKE_STRIP}\")
              set(quiplet_program \"bin/$<TARGET_FILE_NAME:quiplet>\")")
install(CODE [[
  if(CMAKE_INSTALL_DO_STRIP AND quiplet_strip)
    execute_process(COMMAND ${quiplet_strip} --remove-section=.comment --remove-section=.note
                            $ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${quiplet_program})
  endif()
]])

install(FILES ${QUIPLET_PACKAGING_DIR}/quiplet.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# CMAKE_INSTALL_DOCDIR is share/doc/quiplet.
install(FILES ${QUIPLET_PACKAGING_DIR}/copyright ${QUIPLET_PACKAGING_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})
# QUIPLET.DOC as the usage text names it for an install from the sources,
# and compressed for the Debian package only, as Debian asks of documents
# over 4 kB: each in a component of its own, the package taking the second.
install(FILES ${QUIPLET_MANUAL} DESTINATION ${CMAKE_INSTALL_DOCDIR} COMPONENT manual)
install(FILES ${QUIPLET_PACKAGING_DIR}/QUIPLET.DOC.gz DESTINATION ${CMAKE_INSTALL_DOCDIR}
        COMPONENT debian EXCLUDE_FROM_ALL)
# The sample tagline file is data that /T points at, not documentation:
# minimal systems leave out share/doc.
install(FILES ${CMAKE_SOURCE_DIR}/TAGLINES.TXT DESTINATION ${CMAKE_INSTALL_DATADIR}/quiplet)
# For the Debian package only: its checker takes any .TXT file for a document.
install(FILES ${CMAKE_SOURCE_DIR}/cmake/debian/lintian-overrides
        DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME quiplet
        COMPONENT debian EXCLUDE_FROM_ALL)

# --- The Debian package ---------------------------------------------------------

set(CPACK_GENERATOR DEB)
# Installed under /usr, as a distribution's own packages are.
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The Depends line comes from the shared libraries the binary links (the C
# library; the C++ runtime is linked in), worked out by dpkg-shlibdeps from
# the dpkg-dev package, and the one it loads (below).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The terminfo library is loaded by the program when it first needs it, not
# linked, so dpkg-shlibdeps does not see it: the dependency is taken from
# the shlibs file of the package that holds the library, the entry
# dpkg-shlibdeps itself would have used.
if(QUIPLET_TINFO_SONAME AND NOT QUIPLET_STATIC)
  find_program(DPKG_QUERY dpkg-query)
  if(DPKG_QUERY AND QUIPLET_TINFO_SONAME MATCHES "^(.+)\\.so\\.(.+)$")
    set(tinfo_shlibs_key "${CMAKE_MATCH_1} ${CMAKE_MATCH_2} ")
    execute_process(COMMAND ${DPKG_QUERY} -S "*/${QUIPLET_TINFO_SONAME}"
                    OUTPUT_VARIABLE tinfo_owner ERROR_QUIET)
    string(REGEX MATCH "^[^:,]+(:[^:, ]+)?" tinfo_owner "${tinfo_owner}")
    if(tinfo_owner)
      execute_process(COMMAND ${DPKG_QUERY} --control-show ${tinfo_owner} shlibs
                      OUTPUT_VARIABLE tinfo_shlibs ERROR_QUIET)
      string(REPLACE "\n" ";" tinfo_shlibs "${tinfo_shlibs}")
      foreach(entry IN LISTS tinfo_shlibs)
        string(FIND "${entry}" "${tinfo_shlibs_key}" at)
        if(at EQUAL 0)
          string(LENGTH "${tinfo_shlibs_key}" key_length)
          string(SUBSTRING "${entry}" ${key_length} -1 CPACK_DEBIAN_PACKAGE_DEPENDS)
          break()
        endif()
      endforeach()
    endif()
  endif()
  if(NOT CPACK_DEBIAN_PACKAGE_DEPENDS)
    message(STATUS "The Debian package's Depends will lack ${QUIPLET_TINFO_SONAME}: "
                   "no shlibs entry found for it")
  endif()
endif()
# One package of everything, the Debian-only files included and the
# uncompressed manual left out.
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL Unspecified debian)
# Control files with the modes dpkg itself gives them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Two builds of one release give the same package, byte for byte: every file
# in it carries the release's date (SOURCE_DATE_EPOCH, which CPack's Debian
# generator reads), set from the change log unless given; scripts/package
# also keeps the build's paths out of the program.
include(${CMAKE_SOURCE_DIR}/cmake/release_date.cmake)
quiplet_release_epoch(${CMAKE_SOURCE_DIR}/cmake/debian/changelog CPACK_QUIPLET_RELEASE_EPOCH)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/cpack_release_date.cmake)

include(CPack)
