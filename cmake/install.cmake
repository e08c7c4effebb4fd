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

# Hosts include <xbmfilter.h>, <xbmfilter/filter/exports.h> or, as before,
# "filter/exports.h": both folders are on the path.
foreach(target xbmfilter corvane_kernel)
  target_include_directories(${target} INTERFACE
    $<INSTALL_INTERFACE:${XBM_INSTALL_INCLUDE}>
    $<INSTALL_INTERFACE:${CMAKE_INSTALL_INCLUDEDIR}>)
endforeach()
# The filter needs no search path: it names no library but the C library
# (its kernel is the host's). The tool finds the stand-in kernel through its
# search path. The build tree's search path begins with the installed one,
# and installation cuts it to that: the installed files name no folder of
# the build tree. (CMake's own rewrite would end the build tree's path in an
# empty entry, which the dynamic loader takes for the current folder: a
# library planted wherever a host runs would be loaded.)
# xbm_install_rpath TARGET FOLDER INSTALLED_PATH: TARGET, installed in
# FOLDER, keeps INSTALLED_PATH, the start of its build tree's search path.
function(xbm_install_rpath target folder installed)
  get_target_property(built ${target} INSTALL_RPATH)
  string(REPLACE ";" ":" built "${built}")
  if(NOT IS_ABSOLUTE ${folder})
    set(folder "\${CMAKE_INSTALL_PREFIX}/${folder}")
  endif()
  install(CODE "file(RPATH_CHANGE
    FILE \"\$ENV{DESTDIR}${folder}/$<TARGET_FILE_NAME:${target}>\"
    OLD_RPATH \"${built}\" NEW_RPATH \"${installed}\")")
endfunction()

install(TARGETS xbmfilter corvane_kernel EXPORT XbmFilterTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
if(NOT WIN32)
  # The tool (host/tool) installed itself before.
  if(TARGET xbm)
    get_target_property(XBM_TOOL_RPATH xbm INSTALL_RPATH)
    list(GET XBM_TOOL_RPATH 0 XBM_TOOL_RPATH)
    xbm_install_rpath(xbm ${CMAKE_INSTALL_BINDIR} "${XBM_TOOL_RPATH}")
  endif()
endif()

# The headers a host compiles against, C99 and C++ alike; they include
# nothing but each other (by paths relative to themselves) and the C
# library's (tests/headers checks both). filter/xbmfilter.h includes the
# rest; include/xbmfilter.h, made from cmake/xbmfilter.h.in, includes it.
set(XBM_INSTALLED_HEADERS
  filter/xbmfilter.h
  filter/calling_convention.h
  filter/exports.h
  filter/host_records.h
  filter/result_codes.h
  filter/version.h
  kernel/services.h
  host/kernel/corvane_kernel.h)
foreach(header ${XBM_INSTALLED_HEADERS})
  get_filename_component(folder ${header} DIRECTORY)
  install(FILES ${CMAKE_SOURCE_DIR}/${header}
    DESTINATION ${XBM_INSTALL_INCLUDE}/${folder})
endforeach()
set(XBM_UMBRELLA_HEADER ${CMAKE_BINARY_DIR}/include/xbmfilter.h)
configure_file(${CMAKE_SOURCE_DIR}/cmake/xbmfilter.h.in ${XBM_UMBRELLA_HEADER}
  COPYONLY)
install(FILES ${XBM_UMBRELLA_HEADER} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# The kernel's services at their ordinals, as the Windows linker takes them:
# a host that builds its own kernel DLL links it with this file.
install(FILES ${CMAKE_SOURCE_DIR}/kernel/corvane_kernel.def
  DESTINATION ${XBM_INSTALL_INCLUDE}/kernel)
# The filter's exports at their ordinals, for import libraries of its own.
install(FILES ${CMAKE_SOURCE_DIR}/filter/xbmfilter.def
  DESTINATION ${XBM_INSTALL_INCLUDE}/filter)

# pkg-config files, one for the filter and one for the kernel stand-in. They
# find the prefix from their own folder, so an unpacked archive serves
# wherever it lies. xbmfilter.pc does not bring the kernel: a host that
# defines the eight services itself links the filter alone.
# (Folders given as absolute paths stay absolute.)
set(XBM_PC_PREFIX ${CMAKE_INSTALL_PREFIX})
if(NOT IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
  file(RELATIVE_PATH XBM_PC_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
  string(REGEX REPLACE "/$" "" XBM_PC_PREFIX "\${pcfiledir}/${XBM_PC_PREFIX}")
endif()
set(XBM_PC_LIBDIR ${CMAKE_INSTALL_LIBDIR})
set(XBM_PC_INCLUDEDIR ${CMAKE_INSTALL_INCLUDEDIR})
foreach(folder XBM_PC_LIBDIR XBM_PC_INCLUDEDIR)
  if(NOT IS_ABSOLUTE ${${folder}})
    set(${folder} "\${prefix}/${${folder}}")
  endif()
endforeach()
function(xbm_pkg_config name description)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc CONTENT
"prefix=${XBM_PC_PREFIX}
libdir=${XBM_PC_LIBDIR}
includedir=${XBM_PC_INCLUDEDIR}

Name: ${name}
Description: ${description}
Version: ${PROJECT_VERSION}
Cflags: -I\${includedir}/xbmfilter -I\${includedir}
Libs: -L\${libdir} -l${name}
")
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
endfunction()
xbm_pkg_config(xbmfilter
  "XBM (X11 bitmap) image filter: fltInfo, fltLoad, fltSave")
xbm_pkg_config(corvane_kernel
  "Stand-in for the host toolkit's kernel: the services the XBM filter calls")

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
