# The release's date is written once: the time of the latest entry of the
# Debian change log. Packages carry it, as SOURCE_DATE_EPOCH, for the time of
# every file they hold, so that two builds of one release give the same
# bytes whenever and wherever they run.

# quiplet_release_epoch(CHANGELOG VARIABLE): sets VARIABLE to the time of the
# latest entry of CHANGELOG (its first trailer line) in seconds since 1970
# (UTC), the form SOURCE_DATE_EPOCH takes; a build configures itself again
# when CHANGELOG changes.
function(quiplet_release_epoch changelog variable)
  if(NOT CMAKE_SCRIPT_MODE_FILE)
    # A new entry configures the build again.
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${changelog})
  endif()
  # " -- NAME <ADDRESS>  Thu, 17 Dec 2026 03:00:00 +0000"
  file(STRINGS ${changelog} trailer REGEX "^ -- " LIMIT_COUNT 1)
  set(two "([0-9][0-9])")
  if(NOT trailer MATCHES
     "  [A-Z][a-z][a-z], ([0-9]+) ([A-Z][a-z][a-z]) ([0-9]+) ${two}:${two}:${two} ([-+])${two}${two}$")
    message(FATAL_ERROR "${changelog}: the latest entry has no trailer line with a date "
                        "such as \"Thu, 17 Dec 2026 03:00:00 +0000\"")
  endif()
  set(day ${CMAKE_MATCH_1})
  set(year ${CMAKE_MATCH_3})
  math(EXPR seconds_of_day "${CMAKE_MATCH_4} * 3600 + ${CMAKE_MATCH_5} * 60 + ${CMAKE_MATCH_6}")
  math(EXPR offset "${CMAKE_MATCH_7}(${CMAKE_MATCH_8} * 3600 + ${CMAKE_MATCH_9} * 60)")
  set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
  list(FIND months "${CMAKE_MATCH_2}" month)
  if(month EQUAL -1)
    message(FATAL_ERROR "${changelog}: no month is called ${CMAKE_MATCH_2}")
  endif()

  # Days from 1970-01-01 to the date. The year is counted from March, so
  # that the leap day ends it; then 400 years of the Gregorian calendar hold
  # 146,097 days, a year 365 and a day every fourth year but the hundredth,
  # and the months from March on 153 days every five.
  if(month LESS 2)
    math(EXPR year "${year} - 1")
    math(EXPR month "${month} + 10")
  else()
    math(EXPR month "${month} - 2")
  endif()
  math(EXPR cycle "${year} / 400")
  math(EXPR year_of_cycle "${year} - ${cycle} * 400")
  math(EXPR day_of_year "(153 * ${month} + 2) / 5 + ${day} - 1")
  math(EXPR day_of_cycle
       "${year_of_cycle} * 365 + ${year_of_cycle} / 4 - ${year_of_cycle} / 100 + ${day_of_year}")
  # 719,468 days from 0000-03-01 to 1970-01-01.
  math(EXPR days "${cycle} * 146097 + ${day_of_cycle} - 719468")
  math(EXPR epoch "${days} * 86400 + ${seconds_of_day} - ${offset}")
  set(${variable} ${epoch} PARENT_SCOPE)
endfunction()
