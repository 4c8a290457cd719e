// The floor of a save: a C++ program that replaces one file durably, as a
// save does (a temporary file, flushed, renamed over it, the folder
// flushed), in the current folder:
//   durable_write [bytes]
// writes a small INI text, or a file of `bytes` bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char* argv[]) {
  std::string text = "[server]\r\nDATABASEL=pos\r\n";
  if (argc > 1) text.assign(std::strtoull(argv[1], nullptr, 10), 'x');
  const int fd = ::open(".floor.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 1;
  for (std::size_t done = 0; done < text.size();) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n <= 0) return 1;
    done += static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(".floor.tmp", "floor.ini") != 0) {
    return 1;
  }
  const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) return 1;
  ::close(dir);
  return 0;
}
