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

# Three parts, which the Debian packages follow (cmake/debian_packages.sh):
#   library      the filter's run-time library (libxbmfilter.so.1)
#   development  headers, the link-time name, pkg-config file, CMake package,
#                module-definition files, the example host, the guide
#   tool         the xbm tool with the stand-in kernel and the kernel's own
#                development files (everything installed without a part)
# The stand-in kernel is the tool's and no system library: on ELF systems it
# lies in a folder of its own (lib/xbmfilter/), which the tool's search path
# and corvane_kernel.pc name.
if(WIN32)
  set(XBM_INSTALL_KERNEL_LIBDIR ${CMAKE_INSTALL_LIBDIR})
else()
  set(XBM_INSTALL_KERNEL_LIBDIR ${CMAKE_INSTALL_LIBDIR}/xbmfilter)
endif()
install(TARGETS xbmfilter EXPORT XbmFilterTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT library
    NAMELINK_COMPONENT development
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT development
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT library)
install(TARGETS corvane_kernel EXPORT XbmFilterKernelTargets
  LIBRARY DESTINATION ${XBM_INSTALL_KERNEL_LIBDIR} COMPONENT tool
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT tool
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT tool)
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
  if(folder STREQUAL "host/kernel")
    set(part tool)
  else()
    set(part development)
  endif()
  install(FILES ${CMAKE_SOURCE_DIR}/${header}
    DESTINATION ${XBM_INSTALL_INCLUDE}/${folder} COMPONENT ${part})
endforeach()
set(XBM_UMBRELLA_HEADER ${CMAKE_BINARY_DIR}/include/xbmfilter.h)
configure_file(${CMAKE_SOURCE_DIR}/cmake/xbmfilter.h.in ${XBM_UMBRELLA_HEADER}
  COPYONLY)
install(FILES ${XBM_UMBRELLA_HEADER} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}
  COMPONENT development)
# The kernel's services at their ordinals, as the Windows linkers take them:
# a host that builds its own kernel DLL links it with corvane_kernel.def
# (GNU linkers; on x86-64 the same as the other) or corvane_kernel.msvc.def
# (Microsoft's linker, lld-link).
install(FILES ${XBM_KERNEL_DEF_GNU}
  DESTINATION ${XBM_INSTALL_INCLUDE}/kernel COMPONENT development
  RENAME corvane_kernel.def)
install(FILES ${CMAKE_SOURCE_DIR}/kernel/corvane_kernel.msvc.def
  DESTINATION ${XBM_INSTALL_INCLUDE}/kernel COMPONENT development)
# The filter's exports at their ordinals, for import libraries of its own.
install(FILES ${XBM_FILTER_DEF_GNU}
  DESTINATION ${XBM_INSTALL_INCLUDE}/filter COMPONENT development
  RENAME xbmfilter.def)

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
# xbm_pkg_config NAME PART LIBS DESCRIPTION
function(xbm_pkg_config name part libs description)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc CONTENT
"prefix=${XBM_PC_PREFIX}
libdir=${XBM_PC_LIBDIR}
includedir=${XBM_PC_INCLUDEDIR}

Name: ${name}
Description: ${description}
Version: ${PROJECT_VERSION}
Cflags: -I\${includedir}/xbmfilter -I\${includedir}
Libs: ${libs}
")
  install(FILES ${CMAKE_BINARY_DIR}/pkgconfig/${name}.pc
    DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig COMPONENT ${part})
endfunction()
xbm_pkg_config(xbmfilter development "-L\${libdir} -lxbmfilter"
  "XBM (X11 bitmap) image filter: fltInfo, fltLoad, fltSave; its kernel services come from the host (or corvane_kernel)")
if(WIN32)
  set(XBM_PC_KERNEL_LIBS "-L\${libdir} -lcorvane_kernel")
else()
  # Its own folder, which a program linked with it searches.
  set(XBM_PC_KERNEL_LIBS
    "-L\${libdir}/xbmfilter -Wl,-rpath,\${libdir}/xbmfilter -lcorvane_kernel")
endif()
xbm_pkg_config(corvane_kernel tool "${XBM_PC_KERNEL_LIBS}"
  "Stand-in for the host toolkit's kernel: the services the XBM filter calls")

install(EXPORT XbmFilterTargets NAMESPACE XbmFilter::
  DESTINATION ${XBM_INSTALL_PACKAGE} COMPONENT development)
install(EXPORT XbmFilterKernelTargets NAMESPACE XbmFilter::
  DESTINATION ${XBM_INSTALL_PACKAGE} COMPONENT tool)
file(WRITE ${CMAKE_BINARY_DIR}/XbmFilterConfig.cmake.in [=[
@PACKAGE_INIT@
# XbmFilter::xbmfilter   the XBM filter (fltInfo, fltLoad, fltSave)
# XbmFilter::corvane_kernel  the stand-in kernel, for a host that uses it
#                        (installed with the tool); a host that defines the
#                        eight services itself links it not
# XbmFilter_KERNEL_DEF   the kernel's module-definition file for the
#                        compiler's linker (Windows: the services at their
#                        ordinals, for a kernel DLL of the host's own);
#                        XbmFilter_FILTER_DEF the filter's
include("${CMAKE_CURRENT_LIST_DIR}/XbmFilterTargets.cmake")
if(EXISTS "${CMAKE_CURRENT_LIST_DIR}/XbmFilterKernelTargets.cmake")
  include("${CMAKE_CURRENT_LIST_DIR}/XbmFilterKernelTargets.cmake")
endif()
set_and_check(XbmFilter_KERNEL_DEF "@PACKAGE_XBM_INSTALL_INCLUDE@/kernel/corvane_kernel.def")
set_and_check(XbmFilter_FILTER_DEF "@PACKAGE_XBM_INSTALL_INCLUDE@/filter/xbmfilter.def")
# Microsoft's compiler and clang-cl link the import libraries in their own
# format, beside the DLLs (bin/*.lib), not mingw's lib/lib*.dll.a, and a
# kernel DLL with the module-definition file their linkers take.
if(WIN32 AND (MSVC OR CMAKE_C_SIMULATE_ID STREQUAL "MSVC"
              OR CMAKE_CXX_SIMULATE_ID STREQUAL "MSVC"))
  set_and_check(XbmFilter_KERNEL_DEF
    "@PACKAGE_XBM_INSTALL_INCLUDE@/kernel/corvane_kernel.msvc.def")
  foreach(xbm_target xbmfilter corvane_kernel)
    if(TARGET XbmFilter::${xbm_target})
      get_target_property(xbm_configs XbmFilter::${xbm_target}
        IMPORTED_CONFIGURATIONS)
      foreach(xbm_config ${xbm_configs})
        set_property(TARGET XbmFilter::${xbm_target} PROPERTY
          IMPORTED_IMPLIB_${xbm_config}
          "@PACKAGE_CMAKE_INSTALL_BINDIR@/${xbm_target}.lib")
      endforeach()
    endif()
  endforeach()
endif()
check_required_components(XbmFilter)
]=])
configure_package_config_file(${CMAKE_BINARY_DIR}/XbmFilterConfig.cmake.in
  ${CMAKE_BINARY_DIR}/XbmFilterConfig.cmake
  INSTALL_DESTINATION ${XBM_INSTALL_PACKAGE}
  PATH_VARS XBM_INSTALL_INCLUDE CMAKE_INSTALL_BINDIR)
write_basic_package_version_file(${CMAKE_BINARY_DIR}/XbmFilterConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_BINARY_DIR}/XbmFilterConfig.cmake
  ${CMAKE_BINARY_DIR}/XbmFilterConfigVersion.cmake
  DESTINATION ${XBM_INSTALL_PACKAGE} COMPONENT development)

# The tool's manual page, xbm(1).
if(TARGET xbm)
  install(FILES ${CMAKE_SOURCE_DIR}/host/tool/xbm.1
    DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT tool)
endif()
