# Signs one Windows file (a program or an installer) in place, SHA-256:
#   cmake -DFILE=<file> -DOSSLSIGNCODE=<osslsigncode> -DPKCS12=<.p12>
#         -DPASSWORD_FILE=<file> [-DTIMESTAMP_URL=<url>] -P sign.cmake
# Also included by build_msi.cmake, which calls storeconfig_sign_file.
cmake_minimum_required(VERSION 3.25)

function(storeconfig_sign_file file)
  set(timestamp)
  if(TIMESTAMP_URL)
    set(timestamp -ts ${TIMESTAMP_URL})
  endif()
  set(signed ${file}.signing)
  file(REMOVE ${signed})
  execute_process(
    COMMAND ${OSSLSIGNCODE} sign -pkcs12 ${PKCS12} -readpass ${PASSWORD_FILE} -h sha256
            -n "系统配置" ${timestamp} -in ${file} -out ${signed}
    RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT code EQUAL 0)
    file(REMOVE ${signed})
    message(FATAL_ERROR "signing ${file} failed (${code}):\n${out}${err}")
  endif()
  file(RENAME ${signed} ${file})
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  storeconfig_sign_file(${FILE})
endif()
