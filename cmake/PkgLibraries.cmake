# The libraries the programs read audio and tags with (libsndfile, libebur128,
# libmpg123, TagLib), found through pkg-config: the system's own on Linux; on
# Windows the static builds that scripts/build-win-libs.sh makes from Debian's
# source packages into .cache/winlibs/<arch>, linked in whole with what they
# need themselves, so that the programs import system DLLs only.
find_package(PkgConfig REQUIRED)

if(WIN32)
  set(ORVANE_WIN_LIBS "${PROJECT_SOURCE_DIR}/.cache/winlibs/${CMAKE_SYSTEM_PROCESSOR}"
    CACHE PATH "Static libraries for the Windows programs (scripts/build-win-libs.sh ${CMAKE_SYSTEM_PROCESSOR})")
  if(NOT EXISTS "${ORVANE_WIN_LIBS}/lib/pkgconfig")
    message(FATAL_ERROR
      "${ORVANE_WIN_LIBS} is missing: run scripts/build-win-libs.sh ${CMAKE_SYSTEM_PROCESSOR} first")
  endif()
  # Only the prefix: the build machine's own .pc files describe Linux libraries.
  set(ENV{PKG_CONFIG_LIBDIR} "${ORVANE_WIN_LIBS}/lib/pkgconfig")
  set(ENV{PKG_CONFIG_PATH} "")
  set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
endif()

# orvane_pkg_library(TARGET MODULE): an interface target TARGET for the
# pkg-config module MODULE; on Windows with the static link line.
function(orvane_pkg_library target module)
  string(MAKE_C_IDENTIFIER "orvane_pkg_${module}" prefix)
  pkg_check_modules(${prefix} REQUIRED ${module})
  add_library(${target} INTERFACE)
  if(WIN32)
    set(kind ${prefix}_STATIC)
  else()
    set(kind ${prefix})
  endif()
  target_include_directories(${target} SYSTEM INTERFACE ${${kind}_INCLUDE_DIRS})
  target_compile_options(${target} INTERFACE ${${kind}_CFLAGS_OTHER})
  target_link_directories(${target} INTERFACE ${${kind}_LIBRARY_DIRS})
  target_link_libraries(${target} INTERFACE ${${kind}_LIBRARIES} ${${kind}_LDFLAGS_OTHER})
endfunction()
