# A Windows version resource (the "Details" that Explorer shows, and the
# file version Windows Installer compares) for a program of the project.
set(STORECONFIG_VERSION_RC_IN ${CMAKE_CURRENT_LIST_DIR}/version.rc.in)

function(storeconfig_version_resource target description)
  set(STORECONFIG_RC_FILE_NAME "$<TARGET_FILE_NAME:${target}>")
  set(STORECONFIG_RC_DESCRIPTION "${description}")
  set(STORECONFIG_RC_VERSION_NUMBERS
      "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(STORECONFIG_RC_VERSION "${PROJECT_VERSION}")
  set(configured ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc.in)
  configure_file(${STORECONFIG_VERSION_RC_IN} ${configured} @ONLY)
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  file(GENERATE OUTPUT ${rc} INPUT ${configured})
  target_sources(${target} PRIVATE ${rc})
endfunction()
