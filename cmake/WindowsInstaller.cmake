# The Windows installer storeconfig.msi: the window and storeconfig-cli,
# built from packaging/windows/storeconfig.wxs with msitools.
find_program(WIXL_EXECUTABLE wixl REQUIRED)
find_program(MSIBUILD_EXECUTABLE msibuild REQUIRED)

# An installer of this build's programs that calls itself `version`; with
# WINDOW <file>, that file in place of storeconfig.exe (for a test of two
# builds of one version).
include(${CMAKE_CURRENT_LIST_DIR}/OperatorGuide.cmake)

function(storeconfig_msi output version)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "WINDOW" "")
  set(window $<TARGET_FILE:storeconfig>)
  if(arg_WINDOW)
    set(window ${arg_WINDOW})
  endif()
  set(wxs ${PROJECT_SOURCE_DIR}/packaging/windows/storeconfig.wxs)
  set(script ${PROJECT_SOURCE_DIR}/packaging/windows/build_msi.cmake)
  set(icon ${PROJECT_SOURCE_DIR}/src/icons/storeconfig.ico)
  # The example codec key or value marker, not meant: the build stops there.
  set(refuse)
  if(STORECONFIG_PACKAGING_REFUSED)
    set(refuse -DREFUSE=${STORECONFIG_REFUSE_PACKAGING_SCRIPT})
  endif()
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${CMAKE_COMMAND} -DWXS=${wxs} -DVERSION=${version} -DWINDOW=${window}
            -DCLI=$<TARGET_FILE:storeconfig-cli> -DICON=${icon} -DGUIDE=${STORECONFIG_GUIDE_HTML}
            -DOUTPUT=${output} -DWIXL=${WIXL_EXECUTABLE} -DMSIBUILD=${MSIBUILD_EXECUTABLE}
            ${STORECONFIG_SIGN_ARGUMENTS} ${refuse} -P ${script}
    DEPENDS storeconfig storeconfig-cli ${wxs} ${script} ${icon} ${STORECONFIG_GUIDE_HTML}
            ${STORECONFIG_SIGN_SCRIPT}
    COMMENT "Building ${output}"
    VERBATIM)
endfunction()

set(STORECONFIG_MSI ${CMAKE_BINARY_DIR}/storeconfig.msi)
storeconfig_msi(${STORECONFIG_MSI} ${PROJECT_VERSION})
add_custom_target(windows_installer ALL DEPENDS ${STORECONFIG_MSI})
