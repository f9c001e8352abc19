# Run by cpack once it has made the Windows zip, before it copies the zip
# out (CPACK_POST_BUILD_SCRIPTS): makes the zip again from the same files, so
# that it holds nothing of the build but what the files say. CPack's archive
# records each file's times as this build left them (the change time among
# them, which nothing can set) and the user and group numbers of whoever
# ran it. Info-ZIP's zip with -X records a name, a mode and one time: the
# files are given the release's date (SOURCE_DATE_EPOCH, set by
# cpack_release_date.cmake), which zip writes in UTC, and are added in the
# byte order of their names.
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  if(NOT package MATCHES "\\.zip$")
    continue()
  endif()
  find_program(QUIPLET_ZIP zip)
  if(NOT QUIPLET_ZIP OR NOT DEFINED ENV{SOURCE_DATE_EPOCH})
    message(WARNING "Without Info-ZIP's zip and SOURCE_DATE_EPOCH, ${package} is CPack's own "
                    "and carries the times and the owner of this build")
    return()
  endif()
  set(staged ${CPACK_TEMPORARY_DIRECTORY})
  file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE ${staged} ${staged}/*)
  list(SORT files)
  execute_process(COMMAND touch -h -d @$ENV{SOURCE_DATE_EPOCH} -- ${files}
                  WORKING_DIRECTORY ${staged} COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE ${package})
  # ZIPOPT would add the options of whoever runs it.
  execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=ZIPOPT TZ=UTC0
                          ${QUIPLET_ZIP} -X -D -q -9 ${package} ${files}
                  WORKING_DIRECTORY ${staged} COMMAND_ERROR_IS_FATAL ANY)
endforeach()
