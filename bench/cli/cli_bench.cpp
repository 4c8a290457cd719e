// Start-up cost of storeconfig-cli against a trivial C++ program, against
// one that only converts a character with the store's converter, and a set
// against a program that replaces one small file durably, run alternately
// in one scratch folder:
//   cli_bench <storeconfig-cli> <trivial> <converter_floor> <durable_write> [runs]
// Prints the median wall time of each and its ratio to its floor, and the
// peak memory of a set on a 100 MB config.ini against the file's size.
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
Run SpawnAndWait(std::vector<std::string> argv, const char* input = "/dev/null") {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> args;
  for (std::string& arg : argv) args.push_back(arg.data());
  args.push_back(nullptr);
  const Clock::time_point start = Clock::now();
  pid_t pid = 0;
  if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) != 0) {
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
  const int runs = argc > 5 ? std::atoi(argv[5]) : 200;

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

  std::vector<double> base, converter_only, durable_only, show, set;
  for (int i = 0; i < runs; ++i) {
    base.push_back(TimeRun({trivial}));
    durable_only.push_back(TimeRun({durable}));
    converter_only.push_back(TimeRun({converter}));
    show.push_back(TimeRun({cli, "show"}));
    set.push_back(TimeRun({cli, "set", i % 2 ? "DATABASEL=pos" : "DATABASEL=shop"}));
  }
  // Peak memory of a set that changes a value of a 100 MB file.
  std::filesystem::create_directory("large");
  WriteLargeConfig("large/config.ini", std::size_t{100} << 20);
  const auto file_size = static_cast<double>(std::filesystem::file_size("large/config.ini"));
  const Run large = SpawnAndWait({cli, "set", "--dir", "large", "DATABASEL=shop"});
  std::filesystem::current_path("/");
  std::filesystem::remove_all(pattern);

  const double floor = Median(base);
  std::printf("%d alternating runs, median wall time\n", runs);
  std::printf("  trivial program        %7.2f ms\n", floor);
  std::printf("  converter alone        %7.2f ms  %.2fx\n", Median(converter_only),
              Median(converter_only) / floor);
  std::printf("  storeconfig-cli show   %7.2f ms  %.2fx  (target <= 1.5x)\n", Median(show),
              Median(show) / floor);
  const double save_floor = Median(durable_only);
  std::printf("  one durable write      %7.2f ms  %.2fx\n", save_floor, save_floor / floor);
  std::printf("  storeconfig-cli set    %7.2f ms  %.2fx the durable write (target <= 1.5x)\n",
              Median(set), Median(set) / save_floor);
  const double peak = static_cast<double>(large.peak_rss_kib) * 1024;
  std::printf(
      "set on a %.0f MB file: %.0f ms, peak memory %.0f MB, %.2fx the file (target <= 2x)\n",
      file_size / (1 << 20), large.ms, peak / (1 << 20), peak / file_size);
  return 0;
}
