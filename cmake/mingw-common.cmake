# What the Windows cross builds share (mingw-i686.cmake, mingw-x86_64.cmake):
# Debian's mingw-w64 for the target XBM_MINGW_PREFIX names, run under Wine.
#
# The posix-threads flavour of the compiler: its C++ library has std::mutex
# and std::thread, which the test programs use. Every program and DLL is
# linked -static, so each carries its own copy of the GCC run-time and needs
# nothing at run time but Windows' own DLLs (and the kernel, for the filter).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_C_COMPILER ${XBM_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${XBM_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${XBM_MINGW_PREFIX}-windres)
set(CMAKE_DLLTOOL ${XBM_MINGW_PREFIX}-dlltool)
set(CMAKE_OBJDUMP ${XBM_MINGW_PREFIX}-objdump)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")

set(CMAKE_FIND_ROOT_PATH /usr/${XBM_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# CTest runs the Windows programs through Wine.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
set(CMAKE_STRIP ${XBM_MINGW_PREFIX}-strip)
