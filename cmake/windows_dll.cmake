# The filter as a Windows DLL; included by the root CMakeLists.txt in WIN32
# builds, after the xbmfilter target.
#
# Exports: filter/xbmfilter.def is the export table (DllMain at 1, fltInfo,
# fltLoad, fltSave at 100 to 102, bare names). Imports: the kernel services
# by ordinal only, through an import library made from kernel/
# corvane_kernel.def, so that any kernel DLL of that name with those ordinals
# serves. The filter needs no GCC run-time DLL: libgcc and libstdc++ are
# linked in (and the filter uses next to nothing of them).

set(XBM_KERNEL_DEF ${XBM_KERNEL_DEF_GNU})
set(XBM_KERNEL_IMPORTS ${CMAKE_BINARY_DIR}/lib/libcorvane_kernel_imports.a)
add_custom_command(OUTPUT ${XBM_KERNEL_IMPORTS}
  COMMAND ${CMAKE_DLLTOOL} --input-def ${XBM_KERNEL_DEF}
    --output-lib ${XBM_KERNEL_IMPORTS} --temp-prefix corvane_kernel_dll_
  DEPENDS ${XBM_KERNEL_DEF}
  COMMENT "Kernel import library (services by ordinal)")
add_custom_target(corvane_kernel_imports DEPENDS ${XBM_KERNEL_IMPORTS})

set(XBM_FILTER_DEF ${XBM_FILTER_DEF_GNU})
set_target_properties(xbmfilter PROPERTIES PREFIX "")
xbm_version_resource(xbmfilter xbmfilter
  "XBM (X11 bitmap) image filter: fltInfo, fltLoad, fltSave")
target_sources(xbmfilter PRIVATE ${XBM_FILTER_DEF})
add_dependencies(xbmfilter corvane_kernel_imports)
target_link_libraries(xbmfilter PRIVATE ${XBM_KERNEL_IMPORTS})
target_link_options(xbmfilter PRIVATE -Wl,--kill-at -static-libstdc++)

# The linker's own import library carries the bare names, but programs that
# link the filter call the stdcall symbols (fltInfo@4): remake it from the
# module-definition file, binding those symbols to the bare names. dlltool
# names the members after --temp-prefix (else after the output's full path,
# build folder included).
add_custom_command(TARGET xbmfilter POST_BUILD
  COMMAND ${CMAKE_DLLTOOL} --kill-at --input-def ${XBM_FILTER_DEF}
    --output-lib $<TARGET_LINKER_FILE:xbmfilter> --temp-prefix xbmfilter_dll_
  COMMENT "Filter import library")

# Import libraries in Microsoft's format, for hosts built with its compiler
# or clang-cl: made by LLVM's dlltool from the same module-definition files
# (the filter's names bound to the bare exports, the kernel's services by
# ordinal) and installed beside the DLLs.
include(GNUInstallDirs)
find_program(XBM_LLVM_DLLTOOL NAMES llvm-dlltool-14 llvm-dlltool)
if(XBM_LLVM_DLLTOOL)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(XBM_DLLTOOL_MACHINE i386)
  else()
    set(XBM_DLLTOOL_MACHINE i386:x86-64)
  endif()
  set(XBM_MSVC_IMPORT_LIBS "")
  foreach(def ${XBM_FILTER_DEF} ${XBM_KERNEL_DEF})
    get_filename_component(name ${def} NAME_WE)
    set(lib ${CMAKE_BINARY_DIR}/lib/${name}.lib)
    add_custom_command(OUTPUT ${lib}
      COMMAND ${XBM_LLVM_DLLTOOL} -m ${XBM_DLLTOOL_MACHINE} --kill-at
        -d ${def} -l ${lib}
      DEPENDS ${def}
      COMMENT "Import library ${name}.lib (Microsoft's format)")
    list(APPEND XBM_MSVC_IMPORT_LIBS ${lib})
  endforeach()
  add_custom_target(msvc_import_libraries ALL DEPENDS ${XBM_MSVC_IMPORT_LIBS})
  install(FILES ${XBM_MSVC_IMPORT_LIBS} DESTINATION ${CMAKE_INSTALL_BINDIR})
else()
  message(WARNING "llvm-dlltool not found: no import libraries in Microsoft's format")
endif()
