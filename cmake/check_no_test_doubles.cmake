# Checks that the program and its layer libraries hold no code of the
# testing library: no symbol of any class or struct declared under
# src/testing. The testing library itself must show some of those names,
# so that a check which could never match does not pass unnoticed.
#
#   cmake -DNM=<nm> -DTESTING_DIR=<src/testing> -DTESTING_LIBRARY=<lib>
#         -DPRODUCT="<program>;<library>..." -P check_no_test_doubles.cmake

file(GLOB_RECURSE headers ${TESTING_DIR}/*.h)
set(names)
foreach(header ${headers})
  file(STRINGS ${header} declarations REGEX "^(class|struct) [A-Za-z_]+")
  foreach(declaration ${declarations})
    string(REGEX REPLACE "^(class|struct) ([A-Za-z_]+).*" "\\2" name "${declaration}")
    list(APPEND names ${name})
  endforeach()
endforeach()
if(NOT names)
  message(FATAL_ERROR "no class or struct found under ${TESTING_DIR}")
endif()
list(JOIN names "|" alternatives)
set(pattern "quiplet::(${alternatives})[^A-Za-z_]")

function(symbols_of file result)
  execute_process(COMMAND ${NM} -C ${file} OUTPUT_VARIABLE listing RESULT_VARIABLE status
                  ERROR_QUIET)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${NM} could not read ${file}")
  endif()
  string(REGEX MATCHALL "${pattern}" found "${listing}")
  list(REMOVE_DUPLICATES found)
  set(${result} "${found}" PARENT_SCOPE)
endfunction()

symbols_of(${TESTING_LIBRARY} seen)
if(NOT seen)
  message(FATAL_ERROR "no double's symbol found even in ${TESTING_LIBRARY}: the check is blind")
endif()
set(failed FALSE)
foreach(file ${PRODUCT})
  symbols_of(${file} found)
  if(found)
    message(SEND_ERROR "${file} holds test code: ${found}")
    set(failed TRUE)
  endif()
endforeach()
if(failed)
  message(FATAL_ERROR "test doubles reached the product")
endif()
list(LENGTH names count)
message(STATUS "none of ${count} test types in the program or its libraries")
