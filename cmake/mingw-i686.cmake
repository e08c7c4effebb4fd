# 32-bit Windows (i686) cross build with Debian's mingw-w64, run under Wine.
set(CMAKE_SYSTEM_PROCESSOR i686)
set(XBM_MINGW_PREFIX i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
