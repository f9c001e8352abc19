# A wine prefix made afresh once per test run, as the CTest fixture
# "wine_prefix" (about six seconds), for the tests that run Windows
# programs under wine. No display: wine then has nothing to open a window
# on and draws its console on the terminal.
set(QUIPLET_WINE_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
add_test(NAME wine_prefix
         COMMAND sh -c "rm -rf \"$0\" && exec env -u DISPLAY -u WAYLAND_DISPLAY WINEPREFIX=\"$0\" \
WINEDEBUG=-all wineboot --init" ${QUIPLET_WINE_PREFIX})
set_tests_properties(wine_prefix PROPERTIES FIXTURES_SETUP wine_prefix LABELS wine TIMEOUT 180)
