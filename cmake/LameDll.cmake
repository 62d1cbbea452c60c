# The real LAME encoder library for the Windows build. scripts/build-lame-dll.sh
# builds it from Debian's lame source package, one per target processor
# (.cache/lame/i686, .cache/lame/x86_64); this puts the one for this build into
# bin/, beside the plug-in and the test programs that load it.
#
# Included from the top CMakeLists.txt (WIN32 only); the target below runs this
# same file again in script mode (cmake -P) to do the copy at build time, so
# that a DLL built after configuring is still picked up.

if(CMAKE_SCRIPT_MODE_FILE)
  if(NOT EXISTS "${ORVANE_LAME_DLL}")
    message(FATAL_ERROR
      "${ORVANE_LAME_DLL} is missing: run scripts/build-lame-dll.sh ${ORVANE_LAME_ARCH} to build the LAME encoder DLL")
  endif()
  get_filename_component(dir "${DESTINATION}" DIRECTORY)
  file(MAKE_DIRECTORY "${dir}")
  file(COPY_FILE "${ORVANE_LAME_DLL}" "${DESTINATION}" ONLY_IF_DIFFERENT)
  return()
endif()

# A 64-bit process cannot load the 32-bit DLL, nor the other way round.
if(CMAKE_SYSTEM_PROCESSOR STREQUAL "x86_64")
  set(orvane_lame_arch x86_64)
else()
  set(orvane_lame_arch i686)
endif()
set(ORVANE_LAME_DLL "${PROJECT_SOURCE_DIR}/.cache/lame/${orvane_lame_arch}/lame_enc.dll"
  CACHE FILEPATH "The LAME encoder DLL (built by scripts/build-lame-dll.sh ${orvane_lame_arch})")

if(NOT EXISTS "${ORVANE_LAME_DLL}")
  message(WARNING
    "${ORVANE_LAME_DLL} is missing: run scripts/build-lame-dll.sh ${orvane_lame_arch}; "
    "until then the build stops at the target orvane_lame_dll")
endif()

# Targets that load the DLL at run time (tests, the host program) depend on
# this target.
add_custom_target(orvane_lame_dll ALL
  COMMAND ${CMAKE_COMMAND}
    -DORVANE_LAME_DLL=${ORVANE_LAME_DLL}
    -DORVANE_LAME_ARCH=${orvane_lame_arch}
    -DDESTINATION=${CMAKE_BINARY_DIR}/bin/lame_enc.dll
    -P ${CMAKE_CURRENT_LIST_FILE}
  COMMENT "Copying lame_enc.dll into bin/"
  VERBATIM)
