# The hardening a Debian package build gives (stack protector, fortified
# functions, format checks, read-only relocations, immediate binding), for
# every build where dpkg-buildflags is at hand: a package made from any
# build tree carries it. The flags are dpkg-buildflags' own, without its
# optimisation and debugging flags, which stay with the build type.
set(hardening_default OFF)
if(UNIX AND NOT CMAKE_CROSSCOMPILING)
  find_program(DPKG_BUILDFLAGS dpkg-buildflags)
  if(DPKG_BUILDFLAGS)
    set(hardening_default ON)
  endif()
endif()
option(STORECONFIG_HARDENING "Build with the hardening flags of dpkg-buildflags" ${hardening_default})

if(STORECONFIG_HARDENING)
  if(NOT DPKG_BUILDFLAGS)
    message(FATAL_ERROR "STORECONFIG_HARDENING needs dpkg-buildflags (package dpkg-dev)")
  endif()
  foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
    execute_process(
      COMMAND ${CMAKE_COMMAND} -E env "DEB_BUILD_MAINT_OPTIONS=hardening=+all reproducible=-all"
              "DEB_CXXFLAGS_MAINT_STRIP=-g -O2" ${DPKG_BUILDFLAGS} --get ${kind}
      OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    separate_arguments(flags UNIX_COMMAND "${flags}")
    set(hardening_${kind} ${flags})
  endforeach()
  # _FORTIFY_SOURCE works on optimised code only; a Debug build goes without.
  add_compile_options(${hardening_CXXFLAGS}
                      "$<$<NOT:$<CONFIG:Debug>>:${hardening_CPPFLAGS}>")
  add_link_options(${hardening_LDFLAGS})
endif()
