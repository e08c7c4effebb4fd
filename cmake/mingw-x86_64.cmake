# 64-bit Windows (x86-64) cross build with Debian's mingw-w64, run under Wine.
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(XBM_MINGW_PREFIX x86_64-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-common.cmake)
