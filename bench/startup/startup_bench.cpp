// Time from exec to the first paint of the window, and peak memory, of
// storeconfig against a bare Qt window with one label, run alternately.
//   startup_bench <storeconfig> <bare_window> [runs]
// Starts an Xvfb of its own. The first paint is the moment the window's
// pixels first hold text (a dark pixel on the light background).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "settings/location.h"
#include "settings/settings.h"

using namespace storeconfig;

namespace {

using Clock = std::chrono::steady_clock;

// What one start gave. `ms_to_paint` is -1 if no paint was seen within the time `Measure` waits;
// `peak_kib` is ru_maxrss, which Linux gives in KiB.
struct Run {
  double ms_to_paint;
  long peak_kib;
};

// The process id that the window's client stored in _NET_WM_PID, or -1 if there is none; -1
// matches no child's pid in `Painted`.
long WindowPid(Display* display, Window window) {
  // True asks only for an atom that exists already. The server has none until some client creates
  // it, so it is looked up on each call.
  const Atom pid_atom = XInternAtom(display, "_NET_WM_PID", True);
  if (pid_atom == None) return -1;
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  long pid = -1;
  if (XGetWindowProperty(display, window, pid_atom, 0, 1, False, XA_CARDINAL, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr && count == 1) {
    // Xlib hands over 32-bit properties as an array of long, eight bytes each on 64-bit Linux,
    // hence the read through unsigned long.
    pid = static_cast<long>(*reinterpret_cast<unsigned long*>(data));
  }
  if (data != nullptr) XFree(data);
  return pid;
}

// Whether a viewable window of `pid`, at least 300 pixels wide, shows text.
bool Painted(Display* display, pid_t pid) {
  Window root_return, parent;
  Window* children = nullptr;
  unsigned int count = 0;
  // Looks at direct children of the root only. That is enough here because no window manager runs
  // on this Xvfb to put the windows inside frames.
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent, &children, &count)) {
    return false;
  }
  bool painted = false;
  for (unsigned int i = 0; i < count && !painted; ++i) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, children[i], &attributes) ||
        attributes.map_state != IsViewable || attributes.width < 300 ||
        WindowPid(display, children[i]) != pid) {
      continue;
    }
    XImage* image = XGetImage(display, children[i], 0, 0, static_cast<unsigned>(attributes.width),
                              static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (image == nullptr) continue;
    for (int y = 0; y < attributes.height && !painted; ++y) {
      for (int x = 0; x < attributes.width && !painted; ++x) {
        const unsigned long pixel = XGetPixel(image, x, y);
        // The middle byte of a 24-bit pixel: 0x202020 gives 32 and counts as dark, 0xF0F0F0 gives
        // 240 and does not.
        const unsigned long green = (pixel >> 8) & 0xFF;
        painted = green < 80;
      }
    }
    XDestroyImage(image);
  }
  if (children != nullptr) XFree(children);
  return painted;
}

// Starts `program` in `folder`, polls until `Painted` sees its text, then ends it and collects its
// memory use. The clock starts before fork, so the fork and the exec are part of the time.
Run Measure(Display* display, const std::string& program, const std::string& folder) {
  const auto start = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    // Changed in the child only, so the benchmark's own folder stays. The program path must be
    // absolute, as it is resolved after this.
    if (chdir(folder.c_str()) != 0) _exit(127);
    execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
    // Reached only if exec fails. _exit leaves out the exit handlers and buffered output that the
    // child copied from the parent.
    _exit(127);
  }
  double ms = -1;
  while (Clock::now() - start < std::chrono::seconds(20)) {
    if (Painted(display, pid)) {
      ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      break;
    }
    // The pause bounds the precision: a paint is noticed up to about half a millisecond late, plus
    // the time one `Painted` call takes.
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  // Let it settle, then end it; the peak stays in its resource usage.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  kill(pid, SIGTERM);
  int status = 0;
  rusage usage{};
  // wait4 reports this one child; getrusage for all children would give the largest peak of any
  // child so far, mixing the two programs.
  wait4(pid, &status, 0, &usage);
  return {ms, usage.ru_maxrss};
}

// The middle value; of an even number, the upper of the two middle ones (index 2 of 4). Needs at
// least one value.
double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s <storeconfig> <bare_window> [runs]\n", argv[0]);
    return 2;
  }
  // Made absolute before the current folder changes, here and in each child.
  const std::string tool = std::filesystem::absolute(argv[1]).string();
  const std::string bare = std::filesystem::absolute(argv[2]).string();
  const int runs = argc > 3 ? std::atoi(argv[3]) : 15;

  // An Xvfb of our own.
  int number = 150;
  while (std::filesystem::exists("/tmp/.X" + std::to_string(number) + "-lock")) ++number;
  const std::string display_name = std::string(":").append(std::to_string(number));
  const pid_t xvfb = fork();
  if (xvfb == 0) {
    // The depth of 24 matters: `Painted` takes green from bits 8 to 15 of a pixel.
    execlp("Xvfb", "Xvfb", display_name.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
           static_cast<char*>(nullptr));
    _exit(127);
  }
  Display* display = nullptr;
  // Xvfb needs a moment before it accepts connections; 200 tries 25 ms apart give it about five
  // seconds.
  for (int i = 0; i < 200 && display == nullptr; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    display = XOpenDisplay(display_name.c_str());
  }
  if (display == nullptr) {
    std::fprintf(stderr, "Xvfb did not start\n");
    return 1;
  }
  // The programs started later inherit this and open their windows on the Xvfb.
  setenv("DISPLAY", display_name.c_str(), 1);

  // A good config.ini, so that the tool opens without an error box.
  const std::string folder = std::filesystem::temp_directory_path() / "startup-bench";
  std::filesystem::create_directories(folder);
  std::filesystem::current_path(folder);
  settings::SaveSettings(settings::ConfigFilePath(),
                         [](std::string_view key) { return std::string(key) + " value"; });
  std::vector<double> tool_ms, bare_ms, tool_kib, bare_kib;
  Measure(display, bare, folder);  // warm the caches once
  // Taken in turn, so that a drift in the machine's load touches both programs alike.
  for (int i = 0; i < runs; ++i) {
    const Run t = Measure(display, tool, folder);
    const Run b = Measure(display, bare, folder);
    tool_ms.push_back(t.ms_to_paint);
    bare_ms.push_back(b.ms_to_paint);
    tool_kib.push_back(static_cast<double>(t.peak_kib));
    bare_kib.push_back(static_cast<double>(b.peak_kib));
  }
  // Closed while the server still runs, since Xlib ends the process when it finds its connection
  // broken.
  XCloseDisplay(display);
  kill(xvfb, SIGTERM);
  waitpid(xvfb, nullptr, 0);

  const double tm = Median(tool_ms), bm = Median(bare_ms);
  const double tk = Median(tool_kib), bk = Median(bare_kib);
  std::printf("runs each (alternating): %d\n", runs);
  std::printf("%-12s %14s %14s\n", "", "first paint", "peak memory");
  std::printf("%-12s %11.1f ms %10.0f KiB\n", "storeconfig", tm, tk);
  std::printf("%-12s %11.1f ms %10.0f KiB\n", "bare window", bm, bk);
  // The tool's median over the bare window's: 220 ms against 200 ms prints 1.10x. The targets are
  // printed only and do not change the exit status.
  std::printf("%-12s %13.2fx %13.2fx   (targets: 1.10x, 1.15x)\n", "ratio", tm / bm, tk / bk);
  return 0;
}
