# Whether system code stays in its rooms: src/platform, src/win32 and the
# tool's src/cli/system, whose files CMake chooses per system. Elsewhere no
# header tests _WIN32, no file of src/cli or src/text does, and no file of
# src/cli includes a system header.
#   cmake -DSOURCE_DIR=<src> -P check_system_rooms.cmake
set(problems "")
file(GLOB_RECURSE headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h)
foreach(file IN LISTS headers)
  if(NOT file MATCHES "^(platform|win32|cli/system)/")
    file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "_WIN32")
    if(lines)
      list(APPEND problems "${file} tests _WIN32")
    endif()
  endif()
endforeach()
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/cli/*.cpp ${SOURCE_DIR}/cli/*.h
     ${SOURCE_DIR}/text/*.cpp ${SOURCE_DIR}/text/*.h)
foreach(file IN LISTS sources)
  # The tests drive the real program through the system's own means.
  if(file MATCHES "^(cli/system|cli/tests|text/tests)/")
    continue()
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} lines REGEX "_WIN32")
  if(lines)
    list(APPEND problems "${file} tests _WIN32")
  endif()
  file(STRINGS ${SOURCE_DIR}/${file} lines
       REGEX "#include <(windows|winsock2|ws2tcpip|shellapi|io|fcntl|unistd|termios|netdb|poll|langinfo|signal)\\.h>|#include <sys/")
  if(lines)
    list(APPEND problems "${file} includes a system header: ${lines}")
  endif()
endforeach()
if(problems)
  list(JOIN problems "\n  " text)
  message(FATAL_ERROR "System code outside src/platform, src/win32 and src/cli/system:\n  ${text}")
endif()
