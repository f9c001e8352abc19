# Dates of change-log entries and the seconds since 1970 that `date -d`
# gives for them: leap days, the turns of the year and of a century, time
# zones on either side of UTC.
#   cmake -DWORK=<empty directory> -P release_date_test.cmake
cmake_minimum_required(VERSION 3.25)
include(${CMAKE_CURRENT_LIST_DIR}/release_date.cmake)

set(cases
    "Thu, 01 Jan 1970 00:00:00 +0000=0"
    "Thu, 17 Dec 2026 03:00:00 +0000=1797476400"
    "Sat, 29 Feb 2020 23:59:59 +0000=1583020799"
    "Tue, 28 Feb 2000 12:00:00 +0200=951732000"
    "Thu, 01 Mar 2001 08:09:07 +1000=983398147"
    "Mon, 01 Jan 2001 00:00:00 -0530=978327000"
    "Wed, 31 Dec 2025 10:00:00 +0100=1767171600"
    "Mon, 01 Mar 2100 00:00:00 +0000=4107542400")
set(faults 0)
foreach(case IN LISTS cases)
  string(REPLACE "=" ";" case "${case}")
  list(GET case 0 date)
  list(GET case 1 expected)
  file(WRITE ${WORK}/changelog
       "quiplet (1.0) unstable; urgency=medium\n\n  * An entry.\n\n"
       " -- The quiplet developers <quiplet@example.org>  ${date}\n\n"
       "quiplet (0.9) unstable; urgency=medium\n\n  * An older entry.\n\n"
       " -- The quiplet developers <quiplet@example.org>  Mon, 01 Jun 2026 12:00:00 +0000\n")
  quiplet_release_epoch(${WORK}/changelog epoch)
  if(NOT epoch EQUAL expected)
    message(NOTICE "${date}: ${epoch}, not ${expected}")
    math(EXPR faults "${faults} + 1")
  endif()
endforeach()
if(faults)
  message(FATAL_ERROR "${faults} dates read wrong")
endif()
