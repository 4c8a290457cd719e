// storeconfig-cli against its floors, each pair run alternately in one
// scratch folder, medians of wall time:
//   cli_bench <storeconfig-cli> <trivial> <converter_floor> <durable_write> [runs]
// Start-up (--version) and the reading commands (show, get, check) against
// a trivial C++ program built with the same flags, and beside them the
// floor of any program built on CLI11: the trivial program with <iostream>
// included (iostream_floor, found beside the trivial one); a set of one changed
// value against one durable write of a file that size, on the complete
// config.ini and on files of 16 MB and 64 MB; the peak memory of a set on
// a 100 MB config.ini against the file's size. Each figure is printed with
// its goal.
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run {
  double ms;          // from spawning to its exit
  long peak_rss_kib;  // the most memory it held at once
};

// Runs `argv`, its output thrown away, its standard input read from `input`.
// Its standard error goes to `errors`.
Run SpawnAndWait(std::vector<std::string> argv, const char* input = "/dev/null",
                 const char* errors = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, errors, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
    std::perror("posix_spawn");
    std::exit(1);
  }
  int status = 0;
  rusage usage{};
  wait4(pid, &status, 0, &usage);
  const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  posix_spawn_file_actions_destroy(&actions);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "%s failed\n", args[0]);
    std::exit(1);
  }
  return {ms, usage.ru_maxrss};
}

double TimeRun(std::vector<std::string> argv, const char* input = "/dev/null") {
  return SpawnAndWait(std::move(argv), input).ms;
}

// The instructions `argv` runs, counted by callgrind (the same on every
// run, however busy the machine); 0 where valgrind is not at hand.
double Instructions(std::vector<std::string> argv) {
  argv.insert(argv.begin(), {"valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null"});
  SpawnAndWait(std::move(argv), "/dev/null", "callgrind.log");
  std::ifstream log("callgrind.log");
  std::string line;
  while (std::getline(log, line)) {
    const std::size_t at = line.find("refs:");
    if (at == std::string::npos) continue;
    std::string digits;
    for (const char c : line.substr(at)) {
      if (c >= '0' && c <= '9') digits += c;
    }
    return std::stod(digits);
  }
  return 0;
}

bool HaveValgrind() { return std::system("valgrind --version >/dev/null 2>&1") == 0; }

// A config.ini of about `bytes` with the two sections at its end.
void WriteLargeConfig(const std::string& path, std::size_t bytes) {
  std::ofstream out(path, std::ios::binary);
  out << "[history]\r\n";
  const std::string line = "ENTRY=" + std::string(88, 'x') + "\r\n";
  for (std::size_t written = 0; written + line.size() <= bytes; written += line.size()) out << line;
  out << "[server]\r\nDATABASEL=pos\r\nUSERIDSAL=sa\r\n[unitsinfo]\r\nUNITNAME=u\r\n";
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Median wall time of `program` and of `floor`, run in turn `runs` times.
struct Pair {
  double program;
  double floor;
  double Ratio() const { return program / floor; }
};

Pair Alternate(int runs, const std::function<double(int)>& program,
               const std::function<double(int)>& floor) {
  std::vector<double> a, b;
  for (int i = 0; i < runs; ++i) {
    // Which goes first alternates too, so that neither always finds the
    // other's caches warm.
    if (i % 2 == 0) {
      a.push_back(program(i));
      b.push_back(floor(i));
    } else {
      b.push_back(floor(i));
      a.push_back(program(i));
    }
  }
  return {Median(a), Median(b)};
}

// A pair that has no goal of its own: a floor measured against another.
void PrintFloor(const char* what, const Pair& pair, const char* note) {
  std::printf("  %-34s %8.2f ms / %8.2f ms %-22s %5.2fx%s\n", what, pair.program, pair.floor,
              "trivial program", pair.Ratio(), note);
}

void Print(const char* what, const Pair& pair, const char* floor, double goal) {
  std::printf("  %-34s %8.2f ms / %8.2f ms %-22s %5.2fx  (goal <= %.1fx)%s\n", what, pair.program,
              pair.floor, floor, pair.Ratio(), goal, pair.Ratio() <= goal ? "" : "  MISSED");
}

}  // namespace

int main(int argc, char* argv[]) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: cli_bench <storeconfig-cli> <trivial> <converter_floor> <durable_write> "
                 "[runs]\n");
    return 2;
  }
  const std::string cli = std::filesystem::absolute(argv[1]).string();
  const std::string trivial = std::filesystem::absolute(argv[2]).string();
  const std::string converter = std::filesystem::absolute(argv[3]).string();
  const std::string durable = std::filesystem::absolute(argv[4]).string();
  const int runs = argc > 5 ? std::atoi(argv[5]) : 201;

  char pattern[] = "/tmp/cli-bench.XXXXXX";
  if (mkdtemp(pattern) == nullptr) return 1;
  std::filesystem::current_path(pattern);
  // A complete config.ini to show and to change.
  std::FILE* secrets = std::fopen("secrets", "w");
  std::fputs("192.0.2.10\nPw-001\n", secrets);
  std::fclose(secrets);
  TimeRun({cli, "set", "UNITNAME=华东区", "STORENAME=南京路店", "DATABASEL=pos",
           "USERIDSAL=pos_user", "SERVERIPL", "USERPASSL"},
          "secrets");
  const std::string small_size = std::to_string(std::filesystem::file_size("config.ini"));

  const auto run = [](std::vector<std::string> words) {
    return [words](int) { return TimeRun(words); };
  };
  // Each run of a set changes the value: the one before set the other.
  const auto set_in = [&cli](std::string dir) {
    return [&cli, dir](int i) {
      return TimeRun({cli, "set", "--dir", dir, i % 2 ? "DATABASEL=pos" : "DATABASEL=shop"});
    };
  };
  const Pair version = Alternate(runs, run({cli, "--version"}), run({trivial}));
  const Pair show = Alternate(runs, run({cli, "show"}), run({trivial}));
  const Pair get = Alternate(runs, run({cli, "get", "UNITNAME"}), run({trivial}));
  const Pair check = Alternate(runs, run({cli, "check"}), run({trivial}));
  const Pair converter_only = Alternate(runs, run({converter}), run({trivial}));
  const std::string iostream_floor =
      (std::filesystem::path(trivial).parent_path() / "iostream_floor").string();
  const Pair streams = Alternate(runs, run({iostream_floor}), run({trivial}));
  const Pair set = Alternate(runs, set_in("."), run({durable, small_size}));

  std::vector<std::pair<std::size_t, Pair>> large_sets;
  for (const std::size_t megabytes : {std::size_t{16}, std::size_t{64}}) {
    const std::string dir = "large" + std::to_string(megabytes);
    std::filesystem::create_directory(dir);
    WriteLargeConfig(dir + "/config.ini", megabytes << 20);
    const std::string size = std::to_string(std::filesystem::file_size(dir + "/config.ini"));
    const int large_runs = std::max(3, runs / static_cast<int>(megabytes * 2) | 1);
    large_sets.emplace_back(megabytes, Alternate(large_runs, set_in(dir), run({durable, size})));
  }
  // Peak memory of a set that changes a value of a 100 MB file.
  std::filesystem::create_directory("large");
  WriteLargeConfig("large/config.ini", std::size_t{100} << 20);
  const auto file_size = static_cast<double>(std::filesystem::file_size("large/config.ini"));
  const Run large = SpawnAndWait({cli, "set", "--dir", "large", "DATABASEL=shop"});
  std::filesystem::current_path("/");

  double load[3] = {0, 0, 0};
  getloadavg(load, 3);
  std::printf(
      "%d alternating pairs, medians of wall time; load average %.2f %.2f %.2f on %ld cores\n",
      runs, load[0], load[1], load[2], sysconf(_SC_NPROCESSORS_ONLN));
  Print("storeconfig-cli --version", version, "trivial program", 1.3);
  Print("storeconfig-cli show", show, "trivial program", 1.3);
  Print("storeconfig-cli get UNITNAME", get, "trivial program", 1.3);
  Print("storeconfig-cli check", check, "trivial program", 1.3);
  PrintFloor("converter alone (a floor of show)", converter_only, "");
  PrintFloor("trivial program with <iostream>", streams, "  (what CLI11's <iostream> costs)");
  const std::string set_label = "set, one value, " + small_size + " B file";
  Print(set_label.c_str(), set, "one durable write", 1.3);
  for (const auto& [megabytes, pair] : large_sets) {
    const std::string label = "set, one value, " + std::to_string(megabytes) + " MB file";
    Print(label.c_str(), pair, "one durable write", 1.5);
  }
  if (HaveValgrind()) {
    std::filesystem::current_path(pattern);
    const double floor = Instructions({trivial});
    std::printf("instructions (callgrind), against the trivial program's %.0f:\n", floor);
    for (const std::vector<std::string>& words : std::vector<std::vector<std::string>>{
             {cli, "--version"}, {cli, "show"}, {cli, "get", "UNITNAME"}, {cli, "check"}}) {
      const double count = Instructions(words);
      std::printf("  storeconfig-cli %-18s %9.0f  %5.2fx\n", words[1].c_str(), count,
                  count / floor);
    }
    const double streams_count = Instructions({iostream_floor});
    std::printf("  %-34s %9.0f  %5.2fx\n", "trivial program with <iostream>", streams_count,
                streams_count / floor);
    std::filesystem::current_path("/");
  }
  const double peak = static_cast<double>(large.peak_rss_kib) * 1024;
  std::printf(
      "  set on a %.0f MB file: %.0f ms, peak memory %.0f MB, %.2fx the file (goal <= 2x)\n",
      file_size / (1 << 20), large.ms, peak / (1 << 20), peak / file_size);
  std::filesystem::remove_all(pattern);
  return 0;
}
