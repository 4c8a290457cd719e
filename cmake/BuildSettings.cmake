# The codec key and the value marker are shared with the store's client
# application, which must be built with the same values.
set(STORECONFIG_CODEC_KEY "628" CACHE STRING
    "Key of the value scrambler: exactly three ASCII digits")
set(STORECONFIG_VALUE_MARKER "SC7Q4M2X9T5R1V8W" CACHE STRING
    "Marker in front of scrambled values: 16 capital letters and digits, one of them G-Z")

include(${CMAKE_CURRENT_LIST_DIR}/CheckBuildSettings.cmake)
storeconfig_check_build_settings("${STORECONFIG_CODEC_KEY}" "${STORECONFIG_VALUE_MARKER}")

set(STORECONFIG_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/src/settings/build_settings.h.in
               ${STORECONFIG_GENERATED_DIR}/settings/build_settings.h @ONLY)
