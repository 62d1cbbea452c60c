# 32-bit Windows through mingw-w64, tests under wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)

set(CMAKE_CROSSCOMPILING_EMULATOR wine)
# The server that belongs to that wine, for the tests that stop or wait for it.
set(ORVANE_WINESERVER wineserver)
