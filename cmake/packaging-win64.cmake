# The Windows download: `cpack -G ZIP` in the cross build directory makes
# quiplet-<version>-win64.zip holding the program, the manual, the sample
# tagline file and the licence side by side, as a DOS program came: text
# files named and ended as Windows users expect them (a .TXT extension,
# CR LF line ends). The manual is its Windows edition; TAGLINES.TXT
# already has CR LF line ends.
install(FILES ${QUIPLET_MANUAL} ${CMAKE_SOURCE_DIR}/TAGLINES.TXT DESTINATION .)
if(EXISTS ${CMAKE_SOURCE_DIR}/LICENSE)
  # @ONLY: the licence holds no @NAME@, so the text passes unchanged.
  configure_file(${CMAKE_SOURCE_DIR}/LICENSE ${CMAKE_BINARY_DIR}/generated/LICENSE.TXT @ONLY
                 NEWLINE_STYLE CRLF)
  install(FILES ${CMAKE_BINARY_DIR}/generated/LICENSE.TXT DESTINATION .)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quiplet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The quiplet developers")
set(CPACK_PACKAGE_FILE_NAME quiplet-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)

# Two builds of one release give the same zip, byte for byte: the files
# carry the release's date and the zip is made again without the build's
# traces (cmake/reproducible_zip.cmake; needs Info-ZIP's zip).
include(${CMAKE_SOURCE_DIR}/cmake/release_date.cmake)
quiplet_release_epoch(${CMAKE_SOURCE_DIR}/cmake/debian/changelog CPACK_QUIPLET_RELEASE_EPOCH)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/cpack_release_date.cmake)
set(CPACK_POST_BUILD_SCRIPTS ${CMAKE_SOURCE_DIR}/cmake/reproducible_zip.cmake)

include(CPack)
