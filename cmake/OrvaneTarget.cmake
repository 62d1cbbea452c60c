# Settings shared by our own targets; third-party code (GoogleTest) is built
# without them.

# orvane_warnings(TARGET): the warnings every target of ours compiles with.
function(orvane_warnings target)
  target_compile_options(${target} PRIVATE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wno-sign-conversion
    -Wnon-virtual-dtor -Wold-style-cast -Wcast-align -Wnull-dereference)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    target_compile_options(${target} PRIVATE -Wduplicated-cond -Wlogical-op)
  endif()
endfunction()

# orvane_hidden_symbols(TARGET): code that ends up in a loaded module exports
# nothing of its own; only the module's entry points are visible.
function(orvane_hidden_symbols target)
  set_target_properties(${target} PROPERTIES
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# orvane_library(NAME TYPE SOURCES... [POSIX src...] [WIN32 src...]
#                [LIBS lib...] [HIDDEN]): one component's library, with the
# sources of the running system's posix/ or win32/ subfolder added, the top
# folder on the include path (paths are written from there) and our warnings.
function(orvane_library name type)
  cmake_parse_arguments(L "HIDDEN" "" "SOURCES;POSIX;WIN32;LIBS" ${ARGN})
  add_library(${name} ${type} ${L_SOURCES})
  if(WIN32)
    target_sources(${name} PRIVATE ${L_WIN32})
  else()
    target_sources(${name} PRIVATE ${L_POSIX})
  endif()
  if(L_LIBS)
    target_link_libraries(${name} PUBLIC ${L_LIBS})
  endif()
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(L_HIDDEN)
    orvane_hidden_symbols(${name})
  endif()
  orvane_warnings(${name})
endfunction()
