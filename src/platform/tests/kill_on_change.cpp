// Runs a command and kills it (SIGKILL, as a power cut or `kill -9` stops
// a save) the moment FILE first changes: its first write, cut or
// reservation of space. Prints "killed" or "finished".
//   kill_on_change FILE COMMAND [ARGUMENT...]
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: kill_on_change FILE COMMAND [ARGUMENT...]\n");
    return 2;
  }
  const int watch = inotify_init1(IN_CLOEXEC);
  if (watch < 0 || inotify_add_watch(watch, argv[1], IN_MODIFY) < 0) {
    std::perror("kill_on_change: inotify");
    return 2;
  }
  const pid_t child = fork();
  if (child == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  // Either the file changes first, or the command ends without changing it.
  int status = 0;
  for (;;) {
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, 1) > 0) {
      kill(child, SIGKILL);
      waitpid(child, &status, 0);
      std::puts(WIFSIGNALED(status) ? "killed" : "finished");
      return 0;
    }
    if (waitpid(child, &status, WNOHANG) == child) {
      std::puts("finished");
      return 0;
    }
  }
}
