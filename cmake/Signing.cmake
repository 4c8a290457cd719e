# Code signing of the Windows files with osslsigncode: where a certificate
# is given, storeconfig.exe and storeconfig-cli.exe are signed as they are
# linked (so that the installer holds them signed), and storeconfig.msi once
# it is made. Without one, nothing is signed. The certificate's password
# stays in its file: it is never on a command line.
set(STORECONFIG_SIGN_PKCS12 "" CACHE FILEPATH
    "A code-signing certificate with its key (PKCS#12) to sign the Windows files with")
set(STORECONFIG_SIGN_PASSWORD_FILE "" CACHE FILEPATH
    "The file that holds the password of STORECONFIG_SIGN_PKCS12")
set(STORECONFIG_SIGN_TIMESTAMP_URL "" CACHE STRING
    "An RFC 3161 time-stamp server for the signatures (none by default)")
set(STORECONFIG_SIGN_SCRIPT ${PROJECT_SOURCE_DIR}/packaging/windows/sign.cmake)
if(STORECONFIG_SIGN_PKCS12)
  find_program(OSSLSIGNCODE_EXECUTABLE osslsigncode REQUIRED)
  if(NOT EXISTS "${STORECONFIG_SIGN_PKCS12}")
    message(FATAL_ERROR "STORECONFIG_SIGN_PKCS12: there is no ${STORECONFIG_SIGN_PKCS12}")
  endif()
  if(NOT EXISTS "${STORECONFIG_SIGN_PASSWORD_FILE}")
    message(FATAL_ERROR "STORECONFIG_SIGN_PASSWORD_FILE must name the file that holds the "
                        "certificate's password")
  endif()
endif()

# The arguments that hand the signing to packaging/windows/sign.cmake.
set(STORECONFIG_SIGN_ARGUMENTS
    -DOSSLSIGNCODE=${OSSLSIGNCODE_EXECUTABLE} -DPKCS12=${STORECONFIG_SIGN_PKCS12}
    -DPASSWORD_FILE=${STORECONFIG_SIGN_PASSWORD_FILE}
    -DTIMESTAMP_URL=${STORECONFIG_SIGN_TIMESTAMP_URL})

# Signs `target`'s file each time it is linked, where a certificate is given.
function(storeconfig_sign target)
  if(NOT STORECONFIG_SIGN_PKCS12)
    return()
  endif()
  add_custom_command(
    TARGET ${target} POST_BUILD
    COMMAND ${CMAKE_COMMAND} -DFILE=$<TARGET_FILE:${target}> ${STORECONFIG_SIGN_ARGUMENTS}
            -P ${STORECONFIG_SIGN_SCRIPT}
    VERBATIM)
endfunction()
