// The floor of a save: a C++ program that replaces one small file durably,
// as a save does (a temporary file, flushed, renamed over it, the folder
// flushed), in the current folder.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

int main() {
  const char text[] = "[server]\r\nDATABASEL=pos\r\n";
  const int fd = ::open(".floor.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, text, sizeof text - 1) != static_cast<ssize_t>(sizeof text - 1) ||
      ::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(".floor.tmp", "floor.ini") != 0) {
    return 1;
  }
  const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) return 1;
  ::close(dir);
  return 0;
}
