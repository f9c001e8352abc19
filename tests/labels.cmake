# Run by ctest after the end-to-end tests are found: the second label of the
# tests in e2e/timing and e2e/slow (see tests/CMakeLists.txt).
if(e2e_timing_tests_TESTS)
  set_tests_properties(${e2e_timing_tests_TESTS} PROPERTIES LABELS "e2e;timing")
endif()
if(e2e_slow_tests_TESTS)
  set_tests_properties(${e2e_slow_tests_TESTS} PROPERTIES LABELS "e2e;slow")
endif()
