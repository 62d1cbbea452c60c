# The real LAME encoder library for the Windows build. scripts/build-lame-dll.sh
# builds it from Debian's lame source package; this puts it into bin/, beside
# the plug-in and the test programs that load it.
#
# Included from the top CMakeLists.txt (WIN32 only); the target below runs this
# same file again in script mode (cmake -P) to do the copy at build time, so
# that a DLL built after configuring is still picked up.

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT EXISTS "${ORVANE_LAME_DLL}")
    message(FATAL_ERROR
      "${ORVANE_LAME_DLL} is missing: run scripts/build-lame-dll.sh to build the LAME encoder DLL")
  endif()
  get_filename_component(dir "${DESTINATION}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${ORVANE_LAME_DLL}" "${DESTINATION}" ONLY_IF_DIFFERENT)
  return()
endif()

set(ORVANE_LAME_DLL "${PROJECT_SOURCE_DIR}/.cache/lame/lame_enc.dll"
  CACHE FILEPATH "The LAME encoder DLL (built by scripts/build-lame-dll.sh)")

if(NOT EXISTS "${ORVANE_LAME_DLL}")
  message(WARNING
    "${ORVANE_LAME_DLL} is missing: run scripts/build-lame-dll.sh; "
    "until then the build stops at the target orvane_lame_dll")
endif()

# Targets that load the DLL at run time (tests, the host program) depend on
# this target.
add_custom_target(orvane_lame_dll ALL
  COMMAND ${CMAKE_COMMAND}
    -DORVANE_LAME_DLL=${ORVANE_LAME_DLL}
    -DDESTINATION=${CMAKE_BINARY_DIR}/bin/lame_enc.dll
    -P ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Copying lame_enc.dll into bin/"
  VERBATIM)
