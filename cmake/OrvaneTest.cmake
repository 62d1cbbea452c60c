# orvane_add_test(NAME name SOURCES ... LIBS ...)
#
# On Linux each GoogleTest case becomes its own ctest test. Under wine one
# ctest test runs the whole binary: a wine start per case would multiply the
# leg's time by the number of cases.

# Debian's python3, which has mutagen; another python3 earlier on the PATH
# may not.
find_program(ORVANE_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# orvane_wine_environment(PREFIX TEST...): the tests run their Windows
# programs under wine in the prefix PREFIX, quietly.
function(orvane_wine_environment prefix)
  set_tests_properties(${ARGN} PROPERTIES
    ENVIRONMENT "WINEPREFIX=${prefix};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
endfunction()

# orvane_wineprefix_setup(TEST FIXTURE PREFIX): a setup test that creates the
# wine prefix PREFIX before the tests that require FIXTURE, so that test
# programs started in parallel do not race to create it.
function(orvane_wineprefix_setup test fixture prefix)
  add_test(NAME ${test}
    COMMAND ${CMAKE_COMMAND} -DWINEPREFIX=${prefix}
      -DWINE=${CMAKE_CROSSCOMPILING_EMULATOR} -DWINESERVER=${ORVANE_WINESERVER}
      -P ${PROJECT_SOURCE_DIR}/cmake/WinePrefix.cmake)
  set_tests_properties(${test} PROPERTIES FIXTURES_SETUP ${fixture} TIMEOUT 300)
endfunction()

# Under wine, the tests' shared prefix (fixture orvane_wineprefix).
if(CMAKE_CROSSCOMPILING)
  orvane_wineprefix_setup(wineprefix_setup orvane_wineprefix ${ORVANE_WINEPREFIX})
endif()

function(orvane_add_test)
  cmake_parse_arguments(T "" "NAME;TIMEOUT" "SOURCES;LIBS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} orvane_gtest_main)
  orvane_warnings(${T_NAME})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(CMAKE_CROSSCOMPILING)
    add_test(NAME ${T_NAME} COMMAND ${T_NAME} --gtest_color=no)
    set_tests_properties(${T_NAME} PROPERTIES
      TIMEOUT ${T_TIMEOUT} FIXTURES_REQUIRED orvane_wineprefix)
    orvane_wine_environment(${ORVANE_WINEPREFIX} ${T_NAME})
  else()
    gtest_discover_tests(${T_NAME} DISCOVERY_TIMEOUT 60 PROPERTIES TIMEOUT ${T_TIMEOUT})
  endif()
endfunction()
