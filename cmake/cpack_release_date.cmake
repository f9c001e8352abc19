# Read by cpack before it makes a package (CPACK_PROJECT_CONFIG_FILE): every
# file in a package carries the release's date, the change log's latest
# (CPACK_QUIPLET_RELEASE_EPOCH, worked out by release_date.cmake), unless
# SOURCE_DATE_EPOCH already names another. CPack's Debian generator takes
# the times from SOURCE_DATE_EPOCH itself; the zip is made again with them
# (reproducible_zip.cmake).
if(NOT DEFINED ENV{SOURCE_DATE_EPOCH} AND DEFINED CPACK_QUIPLET_RELEASE_EPOCH)
  set(ENV{SOURCE_DATE_EPOCH} ${CPACK_QUIPLET_RELEASE_EPOCH})
endif()
