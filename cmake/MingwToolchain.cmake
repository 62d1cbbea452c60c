# What both Windows toolchains share; the including file sets
# CMAKE_SYSTEM_PROCESSOR (i686 or x86_64) first. The -posix compilers are
# needed: GoogleTest wants std::mutex, which the win32 thread model lacks.
set(CMAKE_SYSTEM_NAME Windows)
set(orvane_mingw ${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32)

set(CMAKE_C_COMPILER   ${orvane_mingw}-gcc-posix)
set(CMAKE_CXX_COMPILER ${orvane_mingw}-g++-posix)
set(CMAKE_RC_COMPILER  ${orvane_mingw}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${orvane_mingw})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)

# The GCC, C++ and threads runtimes go inside every binary, so that the DLL and
# the programs import only system DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT    "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
