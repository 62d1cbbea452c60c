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
  add_library(orvane_gtest_main STATIC ${ORVANE_GTEST_SOURCE}/src/gtest_main.cc)
  target_link_libraries(orvane_gtest_main PUBLIC orvane_gtest)
  # One wine prefix per build tree, so tests never touch the user's own.
  set(ORVANE_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "wine prefix for the tests")
else()
  find_package(GTest REQUIRED)
  include(GoogleTest)
  add_library(orvane_gtest_main INTERFACE)
  target_link_libraries(orvane_gtest_main INTERFACE GTest::gtest GTest::gtest_main GTest::gmock)
endif()
