# Run by ctest after the end-to-end tests are found: the second label of the
# groups tests/CMakeLists.txt finds apart.
if(e2e_timing_tests)
  set_tests_properties(${e2e_timing_tests} PROPERTIES LABELS "e2e;timing")
endif()
if(e2e_slow_tests)
  set_tests_properties(${e2e_slow_tests} PROPERTIES LABELS "e2e;slow")
endif()
