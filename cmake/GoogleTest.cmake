# GoogleTest: Debian's package natively; the same package's sources, built
# with the cross compiler, for Windows.
if(CMAKE_CROSSCOMPILING)
  set(ORVANE_GTEST_SOURCE /usr/src/googletest/googletest)
  if(NOT EXISTS ${ORVANE_GTEST_SOURCE}/src/gtest-all.cc)
    message(FATAL_ERROR "GoogleTest sources not found in /usr/src/googletest (package googletest)")
  endif()
  add_library(orvane_gtest STATIC
    ${ORVANE_GTEST_SOURCE}/src/gtest-all.cc)
  target_include_directories(orvane_gtest SYSTEM PUBLIC
    ${ORVANE_GTEST_SOURCE}/include ${ORVANE_GTEST_SOURCE})
  # GoogleMock too, as on Linux, so that a test that uses it builds on both.
  set(ORVANE_GMOCK_SOURCE /usr/src/googletest/googlemock)
  add_library(orvane_gmock STATIC ${ORVANE_GMOCK_SOURCE}/src/gmock-all.cc)
  target_include_directories(orvane_gmock SYSTEM PUBLIC
    ${ORVANE_GMOCK_SOURCE}/include ${ORVANE_GMOCK_SOURCE})
  target_link_libraries(orvane_gmock PUBLIC orvane_gtest)
  add_library(orvane_gtest_main STATIC ${ORVANE_GTEST_SOURCE}/src/gtest_main.cc)
  target_link_libraries(orvane_gtest_main PUBLIC orvane_gtest orvane_gmock)
  # One wine prefix per build tree, so tests never touch the user's own.
  set(ORVANE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "wine prefix for the tests")
else()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_library(orvane_gtest_main INTERFACE)
  target_link_libraries(orvane_gtest_main INTERFACE GTest::gtest GTest::gtest_main GTest::gmock)
endif()
