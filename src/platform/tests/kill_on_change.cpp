// Runs a command and kills it (SIGKILL, as a power cut or `kill -9` stops
// a save) the moment FILE changes for the COUNT-th time (1 by default):
// its reservation of space, a write, a cut. Prints "killed" or "finished".
//   kill_on_change FILE [COUNT] COMMAND [ARGUMENT...]
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kill_on_change FILE [COUNT] COMMAND [ARGUMENT...]\n");
    return 2;
  }
  int first = 2;
  long count = 1;
  if (argv[2][0] != '\0' && std::strspn(argv[2], "0123456789") == std::strlen(argv[2])) {
    count = std::strtol(argv[2], nullptr, 10);
    first = 3;
  }
  if (first >= argc || count < 1) {
    std::fprintf(stderr, "usage: kill_on_change FILE [COUNT] COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch < 0 || inotify_add_watch(watch, argv[1], IN_MODIFY) < 0) {
    std::perror("kill_on_change: inotify");
    return 2;
  }
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[first], argv + first);
    _exit(127);
  }
  // Either the file changes often enough first, or the command ends.
  int status = 0;
  long seen = 0;
  for (;;) {
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, 1) > 0) {
      // Each event read at once, so that the next one is not merged into it.
      alignas(inotify_event) char events[4096];
      const ssize_t n = read(watch, events, sizeof events);
      for (ssize_t at = 0; at < n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(events + at);
        ++seen;
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
      }
      if (seen >= count) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
        std::puts(WIFSIGNALED(status) ? "killed" : "finished");
        return 0;
      }
    }
    if (waitpid(child, &status, WNOHANG) == child) {
      std::puts("finished");
      return 0;
    }
  }
}
