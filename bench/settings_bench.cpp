// Throughput of the scrambler and the cost of a load and a save, on a small
// config.ini and on large ones with the two sections at their end. Each save
// is also given as a ratio to the floor measured in the same run on the
// same disk: one durable write of a file of that size (write, flush,
// rename, flush of the folder), and for a load plus save one read more.
//   build/bench/settings_bench
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ini/ini_text.h"
#include "platform/place_posix.h"
#include "settings/location.h"
#include "settings/settings.h"
#include "settings/settings_file.h"

using namespace storeconfig;

namespace {

class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = std::filesystem::temp_directory_path().string() + "/bench.XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) std::abort();
    path_ = pattern;
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(path_);
  }
  ~ScratchDir() {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
  }

 private:
  std::filesystem::path path_;
  std::filesystem::path previous_;
};

// About `bytes` of unrelated lines (100 bytes each) followed by the two sections.
void WriteConfig(std::size_t bytes) {
  std::ofstream out("config.ini", std::ios::binary | std::ios::trunc);
  out << "[history]\r\n";
  const std::string line = "ENTRY=" + std::string(88, 'x') + "\r\n";
  for (std::size_t written = 0; written + line.size() <= bytes; written += line.size()) {
    out << line;
  }
  out << "[server]\r\nSERVERIPL=" << settings::kValueMarker
      << settings::ScrambleText("198.51.100.20", settings::kCodecKey)
      << "\r\nDATABASEL=pos\r\nUSERIDSAL=sa\r\nUSERPASSL=" << settings::kValueMarker
      << settings::ScrambleText("secret", settings::kCodecKey)
      << "\r\n[unitsinfo]\r\nUNITNAME=unit\r\nSTORENAME=store\r\n";
}

std::string Provide(std::string_view key) { return std::string(key) + " value"; }

using Clock = std::chrono::steady_clock;

// The whole file, in one read of its size.
std::string FileBytes(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  const auto size = static_cast<std::size_t>(::lseek(fd, 0, SEEK_END));
  std::string bytes(size, '\0');
  if (::pread(fd, bytes.data(), size, 0) != static_cast<ssize_t>(size)) std::abort();
  ::close(fd);
  return bytes;
}

// One durable write of `bytes` over config.ini, as a save makes it.
void DurableWrite(const std::string& bytes) {
  const int fd = ::open("floor.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
      ::fsync(fd) != 0 || ::close(fd) != 0 || ::rename("floor.tmp", "config.ini") != 0) {
    std::abort();
  }
  const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ::fsync(dir);
  ::close(dir);
}

double Median(std::vector<double> times) {
  std::nth_element(times.begin(), times.begin() + static_cast<std::ptrdiff_t>(times.size() / 2),
                   times.end());
  return times[times.size() / 2];
}

// Runs `body` as the benchmark's loop and, between its iterations (outside
// the timing), the floor: a durable write of the file as it stands, after a
// read of it where `with_read`. The two alternate, so that the disk's drift
// over the run touches both alike; "x_floor" is the ratio of their medians.
template <typename Body>
void AgainstTheFloor(benchmark::State& state, bool with_read, Body body) {
  std::vector<double> saves;
  std::vector<double> floors;
  for (auto _ : state) {
    const auto start = Clock::now();
    body();
    saves.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    state.PauseTiming();
    const std::string bytes = FileBytes("config.ini");
    const auto floor_start = Clock::now();
    if (with_read) benchmark::DoNotOptimize(FileBytes("config.ini").size());
    DurableWrite(bytes);
    floors.push_back(std::chrono::duration<double>(Clock::now() - floor_start).count());
    state.ResumeTiming();
  }
  state.counters["floor_ms"] = Median(floors) * 1e3;
  state.counters["x_floor"] = Median(saves) / Median(floors);
}

void BM_ScrambleText(benchmark::State& state) {
  const std::string plain(static_cast<std::size_t>(state.range(0)), 'p');
  for (auto _ : state) benchmark::DoNotOptimize(settings::ScrambleText(plain, "628"));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScrambleText)->Arg(16)->Arg(1024);

void BM_UnscrambleText(benchmark::State& state) {
  const std::string scrambled =
      settings::ScrambleText(std::string(static_cast<std::size_t>(state.range(0)), 'p'), "628");
  for (auto _ : state) benchmark::DoNotOptimize(settings::UnscrambleText(scrambled, "628"));
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_UnscrambleText)->Arg(16)->Arg(1024);

void BM_LoadSettings(benchmark::State& state) {
  ScratchDir dir;
  WriteConfig(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    settings::LoadSettings(
        settings::ConfigFilePath(),
        [](std::string_view, const std::string& text) { benchmark::DoNotOptimize(text.data()); });
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadSettings)->Arg(0)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// Six values in one durable replacement of the file. Linear in the size
// when the bytes per second stay level from 256 KB to 16 MB.
void BM_SaveSettings(benchmark::State& state) {
  ScratchDir dir;
  WriteConfig(static_cast<std::size_t>(state.range(0)));
  AgainstTheFloor(state, false,
                  [] { settings::SaveSettings(settings::ConfigFilePath(), Provide); });
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveSettings)
    ->Arg(0)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Arg(4 << 20)
    ->Arg(16 << 20)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The INI layer's own work on a file held in memory: one value found and
// one replaced, without any file access.
void BM_IniTextInMemory(benchmark::State& state) {
  std::string text = "[history]\r\n";
  const std::string line = "ENTRY=" + std::string(88, 'x') + "\r\n";
  while (text.size() + line.size() <= static_cast<std::size_t>(state.range(0))) text += line;
  text += "[server]\r\nDATABASEL=pos\r\n[unitsinfo]\r\nUNITNAME=unit\r\n";
  for (auto _ : state) {
    benchmark::DoNotOptimize(ini::FindValue(text, "unitsinfo", "UNITNAME"));
    benchmark::DoNotOptimize(ini::WithValue(text, "server", "DATABASEL", "shop"));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IniTextInMemory)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void BM_LoadAndSave(benchmark::State& state) {
  ScratchDir dir;
  WriteConfig(static_cast<std::size_t>(state.range(0)));
  AgainstTheFloor(state, true, [] {
    settings::LoadSettings(settings::ConfigFilePath(), [](std::string_view, const std::string&) {});
    settings::SaveSettings(settings::ConfigFilePath(), Provide);
  });
}
BENCHMARK(BM_LoadAndSave)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

// What the lookup of config.ini, name by name through folder descriptors,
// costs a set: the lookup alone of a path seven folders deep, against a
// whole set of one changed value in that folder (which looks the file up
// once itself), alternated. "lookup_share" is the ratio of their medians;
// the goal is at most 0.05.
void BM_LookupAgainstSet(benchmark::State& state) {
  const ScratchDir dir;
  const std::filesystem::path deep = std::filesystem::current_path() / "srv/pos/chain/east/17/a/b";
  std::filesystem::create_directories(deep);
  std::filesystem::current_path(deep);
  WriteConfig(0);
  const platform::Path file = deep / "config.ini";
  std::vector<double> sets;
  std::vector<double> lookups;
  int round = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    settings::SetSettings(file, {{"UNITNAME", std::to_string(++round)}});
    sets.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    state.PauseTiming();
    const auto lookup_start = Clock::now();
    const platform::File found(file);
    benchmark::DoNotOptimize(&found);
    lookups.push_back(std::chrono::duration<double>(Clock::now() - lookup_start).count());
    state.ResumeTiming();
  }
  state.counters["lookup_us"] = Median(lookups) * 1e6;
  state.counters["lookup_share"] = Median(lookups) / Median(sets);
}
BENCHMARK(BM_LookupAgainstSet)->Unit(benchmark::kMillisecond)->UseRealTime();

// A rewrite in place (the save's way where the folder takes no replacement
// or another program holds the file), its journal made durable first,
// against one durable write of the same bytes, alternated. "x_floor" is
// the ratio of their medians; the goal is at most 1.5.
void BM_InPlaceRewriteAgainstTheFloor(benchmark::State& state) {
  const ScratchDir dir;
  WriteConfig(static_cast<std::size_t>(state.range(0)));
  const std::string old_bytes = FileBytes("config.ini");
  std::string new_bytes = old_bytes;
  new_bytes.back() = 'X';
  const platform::File file{platform::Path("config.ini")};
  AgainstTheFloor(state, false, [&] {
    platform::detail::RewriteInPlace(file, new_bytes);
    new_bytes.back() = new_bytes.back() == 'X' ? 'Y' : 'X';
  });
  state.counters["file_bytes"] = static_cast<double>(old_bytes.size());
}
BENCHMARK(BM_InPlaceRewriteAgainstTheFloor)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
