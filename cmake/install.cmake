# Install rules for the filter and the kernel stand-in, and the CMake
# package another host project finds them with:
#
#   find_package(XbmFilter REQUIRED)
#   target_link_libraries(myhost PRIVATE XbmFilter::xbmfilter
#                         XbmFilter::corvane_kernel)
#
# Layout under the prefix: lib/ (or the platform's library folder) holds
# libxbmfilter and libcorvane_kernel, include/xbmfilter/ the host-facing
# headers (filter/, kernel/, host/kernel/), lib/cmake/XbmFilter/ the package.
# The reference tool installs itself (host/tool).
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(XBM_INSTALL_INCLUDE ${CMAKE_INSTALL_INCLUDEDIR}/xbmfilter)
set(XBM_INSTALL_PACKAGE ${CMAKE_INSTALL_LIBDIR}/cmake/XbmFilter)

target_include_directories(xbmfilter INTERFACE
  $<INSTALL_INTERFACE:${XBM_INSTALL_INCLUDE}>)
target_include_directories(corvane_kernel INTERFACE
  $<INSTALL_INTERFACE:${XBM_INSTALL_INCLUDE}>)
# Installed, the filter finds its kernel beside itself; in the build tree,
# in the kernel's folder. Both trees use the one search path: CMake would
# otherwise edit it on installation, and the build tree's copy it prepares
# for that ends in an empty entry, which the dynamic loader takes for the
# current folder (a library planted wherever a host runs would be loaded).
if(NOT WIN32)
  set_target_properties(xbmfilter PROPERTIES
    INSTALL_RPATH "$ORIGIN;$ORIGIN/../kernel"
    BUILD_WITH_INSTALL_RPATH TRUE)
endif()

install(TARGETS xbmfilter corvane_kernel EXPORT XbmFilterTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES
  ${CMAKE_SOURCE_DIR}/filter/calling_convention.h
  ${CMAKE_SOURCE_DIR}/filter/exports.h
  ${CMAKE_SOURCE_DIR}/filter/host_records.h
  ${CMAKE_SOURCE_DIR}/filter/result_codes.h
  DESTINATION ${XBM_INSTALL_INCLUDE}/filter)
install(FILES ${CMAKE_SOURCE_DIR}/kernel/services.h
  DESTINATION ${XBM_INSTALL_INCLUDE}/kernel)
install(FILES ${CMAKE_SOURCE_DIR}/host/kernel/corvane_kernel.h
  DESTINATION ${XBM_INSTALL_INCLUDE}/host/kernel)

install(EXPORT XbmFilterTargets NAMESPACE XbmFilter::
  DESTINATION ${XBM_INSTALL_PACKAGE})
file(WRITE ${CMAKE_BINARY_DIR}/XbmFilterConfig.cmake.in [=[
@PACKAGE_INIT@
# XbmFilter::xbmfilter   the XBM filter (fltInfo, fltLoad, fltSave)
# XbmFilter::corvane_kernel  the kernel stand-in the filter binds to; a host
#                        that defines the eight services itself links it not
include("${CMAKE_CURRENT_LIST_DIR}/XbmFilterTargets.cmake")
check_required_components(XbmFilter)
]=])
configure_package_config_file(${CMAKE_BINARY_DIR}/XbmFilterConfig.cmake.in
  ${CMAKE_BINARY_DIR}/XbmFilterConfig.cmake
  INSTALL_DESTINATION ${XBM_INSTALL_PACKAGE})
write_basic_package_version_file(${CMAKE_BINARY_DIR}/XbmFilterConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/XbmFilterConfig.cmake
  ${CMAKE_BINARY_DIR}/XbmFilterConfigVersion.cmake
  DESTINATION ${XBM_INSTALL_PACKAGE})
