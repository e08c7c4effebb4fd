# Packages a user installs, made by cpack in the build folder from the
# install rules:
#   Windows build  a zip: the DLLs, both kinds of import library, the
#                  module-definition files, the headers, xbm.exe and the
#                  documentation
#   Linux          a .tar.gz (unpacks anywhere: every search path and
#                  pkg-config file is relative to itself) and a Debian
#                  package (/usr)
# Debian packages, one for each part of the install rules: cmake/
# debian_packages.sh (they need a build for /usr of their own).
set(CPACK_PACKAGE_NAME xbmfilter)
set(CPACK_PACKAGE_VENDOR xbmfilter)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "XBM (X11 bitmap) image filter with a stand-in kernel and the xbm tool")
set(CPACK_RESOURCE_FILE_README ${CMAKE_SOURCE_DIR}/README.md)
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_CHECKSUM SHA256)
# Binaries without debug sections or symbol tables.
set(CPACK_STRIP_FILES TRUE)

# The documentation, README.md beside docs/ as in the tree: at the top of
# the zip, in the usual folder elsewhere.
if(WIN32)
  set(XBM_INSTALL_DOCS .)
else()
  set(XBM_INSTALL_DOCS ${CMAKE_INSTALL_DOCDIR})
endif()
# The guide for hosts, the project's other documents and the example host
# are the development files'; the tool's guide is the tool's.
file(GLOB XBM_DOCS ${CMAKE_SOURCE_DIR}/docs/*.md)
list(REMOVE_ITEM XBM_DOCS ${CMAKE_SOURCE_DIR}/docs/tool.md)
foreach(part development tool)
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE
    DESTINATION ${XBM_INSTALL_DOCS} COMPONENT ${part})
endforeach()
install(FILES ${XBM_DOCS} DESTINATION ${XBM_INSTALL_DOCS}/docs
  COMPONENT development)
install(FILES ${CMAKE_SOURCE_DIR}/docs/tool.md
  DESTINATION ${XBM_INSTALL_DOCS}/docs COMPONENT tool)
install(DIRECTORY ${CMAKE_SOURCE_DIR}/examples/c_host
  DESTINATION ${XBM_INSTALL_DOCS}/examples COMPONENT development)

if(WIN32)
  set(CPACK_GENERATOR ZIP)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(CPACK_SYSTEM_NAME win32)
  else()
    set(CPACK_SYSTEM_NAME win64)
  endif()
else()
  set(CPACK_GENERATOR TGZ)
  set(CPACK_SYSTEM_NAME Linux-${CMAKE_SYSTEM_PROCESSOR})
endif()
include(CPack)
