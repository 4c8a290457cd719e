# Checks the two values shared with the store's client application.
# Used by BuildSettings.cmake at configure time, and in script mode by the tests:
#   cmake -DSTORECONFIG_CODEC_KEY=... -DSTORECONFIG_VALUE_MARKER=... -P CheckBuildSettings.cmake
function(storeconfig_check_build_settings key marker)
  if(NOT key MATCHES "^[0-9][0-9][0-9]$")
    message(FATAL_ERROR
      "STORECONFIG_CODEC_KEY must be exactly three ASCII digits (0-9); got \"${key}\".")
  endif()
  string(LENGTH "${marker}" marker_length)
  if(NOT marker_length EQUAL 16 OR NOT marker MATCHES "^[0-9A-Z]+$")
    message(FATAL_ERROR
      "STORECONFIG_VALUE_MARKER must be exactly 16 capital letters (A-Z) and digits; "
      "got \"${marker}\".")
  endif()
  if(NOT marker MATCHES "[G-Z]")
    message(FATAL_ERROR
      "STORECONFIG_VALUE_MARKER must contain at least one letter from G to Z, "
      "so that it cannot be read as a hexadecimal number; got \"${marker}\".")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  storeconfig_check_build_settings("${STORECONFIG_CODEC_KEY}" "${STORECONFIG_VALUE_MARKER}")
endif()
