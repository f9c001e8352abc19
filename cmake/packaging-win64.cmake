# The Windows download: `cpack -G ZIP` in the cross build directory makes
# quiplet-<version>-win64.zip holding the program, the manual, the sample
# tagline file and the licence side by side, as a DOS program came.
# QUIPLET.DOC and TAGLINES.TXT already have CR LF line ends.
install(FILES ${CMAKE_SOURCE_DIR}/docs/QUIPLET.DOC ${CMAKE_SOURCE_DIR}/TAGLINES.TXT DESTINATION .)
if(EXISTS ${CMAKE_SOURCE_DIR}/LICENSE)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .)
endif()

set(CPACK_GENERATOR ZIP)
set(CPACK_PACKAGE_NAME quiplet)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The quiplet developers")
set(CPACK_PACKAGE_FILE_NAME quiplet-${PROJECT_VERSION}-win64)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
set(CPACK_STRIP_FILES ON)

include(CPack)
