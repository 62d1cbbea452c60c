# cmake -DWINEPREFIX=<dir> -DWINE=<wine> -DWINESERVER=<wineserver> -P WinePrefix.cmake
#
# WINE and WINESERVER: the build's wine loader (its CMAKE_CROSSCOMPILING_EMULATOR)
# and the server that belongs to it.
#
# Creates the build tree's wine prefix once, before any Windows test runs, so
# that test programs started in parallel never race to create it. Costs
# nothing when the prefix is already there.
if(NOT WINEPREFIX OR NOT WINE OR NOT WINESERVER)
  message(FATAL_ERROR "WINEPREFIX, WINE and WINESERVER must be given")
endif()
set(ENV{WINEPREFIX} "${WINEPREFIX}")
set(ENV{WINEDEBUG} "-all")
# No Mono or Gecko installer prompts: the tests need neither.
set(ENV{WINEDLLOVERRIDES} "mscoree,mshtml=")
if(NOT EXISTS "${WINEPREFIX}/system.reg")
  execute_process(COMMAND ${WINE} wineboot --init RESULT_VARIABLE status)
  # wineboot returns before the server has written the registry out.
  execute_process(COMMAND ${WINESERVER} --wait)
  if(NOT status EQUAL 0 OR NOT EXISTS "${WINEPREFIX}/system.reg")
    message(FATAL_ERROR "could not create the wine prefix ${WINEPREFIX} (wineboot: ${status})")
  endif()
endif()
# The prefix's server stays up through the tests and for a minute after the
# last one: a server that ends between two test programs can drop the next
# one's connection ("recvmsg: Connection reset by peer"). It detaches; its
# output goes nowhere, so that ctest does not wait for it.
execute_process(COMMAND sh -c "\"$0\" -p60 </dev/null >/dev/null 2>&1" ${WINESERVER})
