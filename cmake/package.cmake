# Packages a user installs, made by cpack in the build folder from the
# install rules:
#   Windows build  a zip: the DLLs, both kinds of import library, the
#                  module-definition files, the headers, xbm.exe and the
#                  documentation
#   Linux          a .tar.gz (unpacks anywhere: every search path and
#                  pkg-config file is relative to itself) and a Debian
#                  package (/usr)
# The project has no licence file, so none is packed.
set(CPACK_PACKAGE_NAME xbmfilter)
set(CPACK_PACKAGE_VENDOR xbmfilter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "XBM (X11 bitmap) image filter with a stand-in kernel and the xbm tool")
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_CHECKSUM SHA256)

# The documentation, README.md beside docs/ as in the tree: at the top of
# the zip, in the usual folder elsewhere.
if(WIN32)
  set(XBM_INSTALL_DOCS .)
else()
  set(XBM_INSTALL_DOCS ${CMAKE_INSTALL_DOCDIR})
endif()
file(GLOB XBM_DOCS ${CMAKE_SOURCE_DIR}/docs/*.md)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${XBM_INSTALL_DOCS})
install(FILES ${XBM_DOCS} DESTINATION ${XBM_INSTALL_DOCS}/docs)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_SYSTEM_NAME win32)
  else()
    set(CPACK_SYSTEM_NAME win64)
  endif()
else()
  set(CPACK_GENERATOR TGZ DEB)
  set(CPACK_SYSTEM_NAME Linux-${CMAKE_SYSTEM_PROCESSOR})
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "xbmfilter developers")
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "The filter library (fltInfo, fltLoad, fltSave), the stand-in kernel it
binds to, their headers, CMake package and pkg-config files, and the xbm
command-line tool.")
  # The run-time packages the libraries and the tool need, as
  # dpkg-shlibdeps finds them.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE i386)
  endif()
endif()
include(CPack)
