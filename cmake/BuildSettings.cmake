# The codec key and the value marker are shared with the store's client
# application, which must be built with the same values. The defaults are
# examples, for a developer's build and the tests: configuring with them
# warns, and packaging with them stops unless STORECONFIG_EXAMPLE_SETTINGS
# says they are meant.
set(STORECONFIG_EXAMPLE_CODEC_KEY "628")
set(STORECONFIG_EXAMPLE_VALUE_MARKER "SC7Q4M2X9T5R1V8W")
set(STORECONFIG_CODEC_KEY "${STORECONFIG_EXAMPLE_CODEC_KEY}" CACHE STRING
    "Key of the value scrambler: exactly three ASCII digits")
set(STORECONFIG_VALUE_MARKER "${STORECONFIG_EXAMPLE_VALUE_MARKER}" CACHE STRING
    "Marker in front of scrambled values: 16 capital letters and digits, one of them G-Z")
option(STORECONFIG_EXAMPLE_SETTINGS
       "The example codec key or value marker are meant (a test or developer build): package them"
       OFF)

include(${CMAKE_CURRENT_LIST_DIR}/CheckBuildSettings.cmake)
storeconfig_check_build_settings("${STORECONFIG_CODEC_KEY}" "${STORECONFIG_VALUE_MARKER}")

# Where either value is the example's, the message that says so; empty otherwise.
set(STORECONFIG_EXAMPLE_SETTINGS_MESSAGE "")
if(STORECONFIG_CODEC_KEY STREQUAL STORECONFIG_EXAMPLE_CODEC_KEY OR
   STORECONFIG_VALUE_MARKER STREQUAL STORECONFIG_EXAMPLE_VALUE_MARKER)
  string(CONCAT STORECONFIG_EXAMPLE_SETTINGS_MESSAGE
         "This build uses the example STORECONFIG_CODEC_KEY or STORECONFIG_VALUE_MARKER "
         "(${STORECONFIG_CODEC_KEY}, ${STORECONFIG_VALUE_MARKER}). Both must equal the values "
         "the store's client application is built with, or the client cannot read the "
         "server address and the password this tool saves. Configure with "
         "-DSTORECONFIG_CODEC_KEY=<the client's key> -DSTORECONFIG_VALUE_MARKER=<the client's "
         "marker>; for a test or developer build, -DSTORECONFIG_EXAMPLE_SETTINGS=ON says the "
         "examples are meant.")
  if(STORECONFIG_EXAMPLE_SETTINGS)
    message(STATUS "Example codec key and value marker, as STORECONFIG_EXAMPLE_SETTINGS says")
  else()
    message(WARNING "${STORECONFIG_EXAMPLE_SETTINGS_MESSAGE}")
  endif()
endif()
# A package stops at that message unless the examples are meant.
# (cpack reads the script as its project's configuration; the MSI's build
# script includes it.)
set(STORECONFIG_PACKAGING_REFUSED OFF)
set(STORECONFIG_REFUSE_PACKAGING_SCRIPT ${CMAKE_BINARY_DIR}/packaging/refuse_example_settings.cmake)
if(STORECONFIG_EXAMPLE_SETTINGS_MESSAGE AND NOT STORECONFIG_EXAMPLE_SETTINGS)
  set(STORECONFIG_PACKAGING_REFUSED ON)
  file(CONFIGURE OUTPUT ${STORECONFIG_REFUSE_PACKAGING_SCRIPT}
       CONTENT "message(FATAL_ERROR [==[@STORECONFIG_EXAMPLE_SETTINGS_MESSAGE@]==])\n" @ONLY)
else()
  file(REMOVE ${STORECONFIG_REFUSE_PACKAGING_SCRIPT})
endif()

# What --version shows of the two values: the first 8 hexadecimal digits of
# the SHA-256 of the key followed by the marker, which the client's
# builders can compute from theirs (printf %s%s KEY MARKER | sha256sum).
string(SHA256 settings_hash "${STORECONFIG_CODEC_KEY}${STORECONFIG_VALUE_MARKER}")
string(SUBSTRING "${settings_hash}" 0 8 STORECONFIG_SETTINGS_FINGERPRINT)

set(STORECONFIG_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_SOURCE_DIR}/src/settings/build_settings.h.in
               ${STORECONFIG_GENERATED_DIR}/settings/build_settings.h @ONLY)
