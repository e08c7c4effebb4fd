# Install rules for the filter and the kernel stand-in, and the CMake
# package another host project finds them with:
#
#   find_package(XbmFilter REQUIRED)
#   target_link_libraries(myhost PRIVATE XbmFilter::xbmfilter
#                         XbmFilter::corvane_kernel)
#
# Layout under the prefix: lib/ (or the platform's library folder) holds
# libxbmfilter and libcorvane_kernel, include/xbmfilter/ the host-facing
# headers (filter/, kernel/, host/kernel/) and the kernel's module-definition
# file, lib/cmake/XbmFilter/ the package.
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

# The headers a host compiles against, C99 and C++ alike; they include
# nothing but each other and the C library's (tests/headers checks both).
set(XBM_INSTALLED_HEADERS
  filter/calling_convention.h
  filter/exports.h
  filter/host_records.h
  filter/result_codes.h
  kernel/services.h
  host/kernel/corvane_kernel.h)
foreach(header ${XBM_INSTALLED_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${header}
    DESTINATION ${XBM_INSTALL_INCLUDE}/${folder})
endforeach()
# The kernel's services at their ordinals, as the Windows linker takes them:
# a host that builds its own kernel DLL links it with this file.
install(FILES ${CMAKE_SOURCE_DIR}/kernel/corvane_kernel.def
  DESTINATION ${XBM_INSTALL_INCLUDE}/kernel)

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

# The tool's manual page, xbm(1).
if(TARGET xbm)
  install(FILES ${CMAKE_SOURCE_DIR}/host/tool/xbm.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()
