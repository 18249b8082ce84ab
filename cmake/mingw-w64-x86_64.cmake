# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the -posix compilers, whose
# standard library has std::thread and std::mutex). Every program and library is linked
# statically, so the .exe and .dll files need nothing beside them but the system's own DLLs.
# Programs built here run on this machine through wine (CTest and the build's own steps use
# CMAKE_CROSSCOMPILING_EMULATOR).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(ORVEX_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${ORVEX_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ORVEX_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${ORVEX_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${ORVEX_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Without -static the programs import the compiler's runtime DLLs, which are not beside them;
# Windows (and wine) then refuse to start them, and wine says so only with WINEDEBUG=err+module.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

find_program(ORVEX_WINE NAMES wine wine64)
if(ORVEX_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${ORVEX_WINE})
endif()
