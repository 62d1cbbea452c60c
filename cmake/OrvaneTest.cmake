# orvane_add_test(NAME name SOURCES ... LIBS ...)
#
# On Linux each GoogleTest case becomes its own ctest test. Under wine one
# ctest test runs the whole binary: a wine start per case would cost minutes.

# Debian's python3, which has mutagen; another python3 earlier on the PATH
# may not.
find_program(ORVANE_SYSTEM_PYTHON python3 PATHS /usr/bin NO_DEFAULT_PATH REQUIRED)

# orvane_wine_environment(PREFIX TEST...): the tests run their Windows
# programs under wine in the prefix PREFIX, quietly.
function(orvane_wine_environment prefix)
  set_tests_properties(${ARGN} PROPERTIES
    ENVIRONMENT "WINEPREFIX=${prefix};WINEDEBUG=-all;WINEDLLOVERRIDES=mscoree,mshtml=")
endfunction()

# Under wine, a setup test creates the prefix first (fixture orvane_wineprefix)
# so that test programs started in parallel do not race to create it.
if(CMAKE_CROSSCOMPILING)
  add_test(NAME wineprefix_setup
    COMMAND ${CMAKE_COMMAND} -DWINEPREFIX=${ORVANE_WINEPREFIX}
      -DWINE=${CMAKE_CROSSCOMPILING_EMULATOR} -DWINESERVER=${ORVANE_WINESERVER}
      -P ${CMAKE_CURRENT_LIST_DIR}/WinePrefix.cmake)
  set_tests_properties(wineprefix_setup PROPERTIES FIXTURES_SETUP orvane_wineprefix TIMEOUT 300)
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
