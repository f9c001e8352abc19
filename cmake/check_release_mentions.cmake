# Holds the documents to the release the build makes: every place where one
# names a release must name this one, so that a new version in
# CMakeLists.txt is followed by a list of the lines still naming the old.
#
#   cmake -DNAME="Quiplet Motto Show" -DVERSION=1.11 -DROOT=<tree>
#         "-DDOCUMENTS=README.md;docs/QUIPLET.DOC" -DCHANGELOG=cmake/debian/changelog
#         -P check_release_mentions.cmake
#
# A release is named in three forms:
#   Quiplet Motto Show v1.11      the title line (capitalised words, then v)
#   quiplet_1.11_ quiplet-1.11-   the names of the package and the zip
#   quiplet 1.11 quiplet (1.11)   the manual page's header, the change log's
#                                 entry
# Of the change log only the first line counts: the entries below it name
# the releases before. Paths are taken from ROOT; each fault is reported as
# PATH:LINE: with the mention and what it should be.
cmake_minimum_required(VERSION 3.25)
foreach(setting NAME VERSION ROOT)
  if(NOT DEFINED ${setting})
    message(FATAL_ERROR "check_release_mentions: ${setting} is not set")
  endif()
endforeach()

set(release "[0-9]+(\\.[0-9]+)+")
set(title_form "[A-Z][A-Za-z]*( [A-Z][A-Za-z]*)* v${release}")
set(file_name_form "quiplet[-_]${release}[-_]")
set(header_form "quiplet \\(?${release}\\)?")
set(mention "${title_form}|${file_name_form}|${header_form}")

set(faults "")

# check_mentions(PATH TEXT): every mention in TEXT names NAME and VERSION;
# appends the faults, with their lines, to `faults`.
function(check_mentions path text)
  set(rest "${text}")
  set(line 1)
  set(found 0)
  while(rest MATCHES "${mention}")
    set(said "${CMAKE_MATCH_0}")
    math(EXPR found "${found} + 1")
    string(FIND "${rest}" "${said}" at)
    string(SUBSTRING "${rest}" 0 ${at} before)
    string(REGEX MATCHALL "\n" line_ends "${before}")
    list(LENGTH line_ends count)
    math(EXPR line "${line} + ${count}")
    string(LENGTH "${said}" length)
    math(EXPR after "${at} + ${length}")
    string(SUBSTRING "${rest}" ${after} -1 rest)

    if(said MATCHES "^${title_form}$")
      set(wanted "${NAME} v${VERSION}")
    else()
      string(REGEX REPLACE "${release}" "${VERSION}" wanted "${said}")
    endif()
    if(NOT said STREQUAL wanted)
      string(APPEND faults "${path}:${line}: \"${said}\" should be \"${wanted}\"\n")
    endif()
  endwhile()
  if(found EQUAL 0)
    # A document that names no release any more would pass unseen, though
    # the forms above may simply have fallen out of use in it.
    string(APPEND faults "${path}: names no release in any of the known forms\n")
  endif()
  set(faults "${faults}" PARENT_SCOPE)
endfunction()

foreach(path IN LISTS DOCUMENTS)
  file(READ "${ROOT}/${path}" text)
  check_mentions("${path}" "${text}")
endforeach()
if(CHANGELOG)
  file(STRINGS "${ROOT}/${CHANGELOG}" first_line LIMIT_COUNT 1)
  check_mentions("${CHANGELOG}" "${first_line}")
endif()

if(faults)
  # The list as it stands, one fault a line, for editors that jump to
  # PATH:LINE; CMake would reflow it inside the error.
  message(NOTICE "${faults}")
  message(FATAL_ERROR
          "The mentions above do not name the release the build makes, ${NAME} v${VERSION}. "
          "The pictures in docs/images show the title too: scripts/pictures makes them anew.")
endif()
