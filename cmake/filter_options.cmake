# The build options that change how the filter's sources compile, for every
# project that compiles them (this one and fuzz/), set for the whole folder
# so that tests that inline the filter's headers see what the filter does:
#   XBM_FAST_PATHS=OFF  rows decoded by the general path alone
#                       (xbm/read/fast_paths.h)
#   XBM_CHECKS=ON       a false XBM_CHECK stops the process
#                       (xbm/common/check.h)
if(DEFINED XBM_FAST_PATHS AND NOT XBM_FAST_PATHS)
  add_compile_definitions(XBM_FAST_PATHS=0)
endif()
if(XBM_CHECKS)
  add_compile_definitions(XBM_CHECKS)
endif()
