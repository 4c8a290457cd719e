# Warnings are on for every target of the project and are kept at zero;
# STORECONFIG_WARNINGS_AS_ERRORS (on in CI) stops the build at the first.
# Set once, on the top directory before the project's own folders are
# added, so that every folder below and each of its targets take them
# (C++ only: not the resource compiler; not GoogleTest's own sources, which
# a cross build adds before).
function(storeconfig_directory_warnings)
  if(MSVC)
    set(options /W4 /utf-8)
    if(STORECONFIG_WARNINGS_AS_ERRORS)
      list(APPEND options /WX)
    endif()
  else()
    set(options -Wall -Wextra -Wpedantic -Wconversion -Wsign-conversion -Wshadow)
    if(STORECONFIG_WARNINGS_AS_ERRORS)
      list(APPEND options -Werror)
    endif()
  endif()
  foreach(option IN LISTS options)
    add_compile_options($<$<COMPILE_LANGUAGE:CXX>:${option}>)
  endforeach()
endfunction()
