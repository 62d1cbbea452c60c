# 64-bit Windows through mingw-w64, tests under wine64.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
include(${CMAKE_CURRENT_LIST_DIR}/MingwToolchain.cmake)

# Debian's wine64 package, called directly: the wine wrapper tries the 32-bit
# loader first, which fails on machines that cannot run 32-bit programs. Its
# server is wineserver64 from the same package.
set(CMAKE_CROSSCOMPILING_EMULATOR /usr/lib/wine/wine64)
set(ORVANE_WINESERVER /usr/lib/wine/wineserver64)
