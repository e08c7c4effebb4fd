# Windows builds: a version resource (cmake/version.rc.in) for each DLL, the
# project's version in its file and product version.
# xbm_version_resource TARGET NAME DESCRIPTION
enable_language(RC)
function(xbm_version_resource target name description)
  set(XBM_RC_NAME ${name})
  set(XBM_RC_DESCRIPTION ${description})
  set(rc ${CMAKE_BINARY_DIR}/version/${name}.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()
