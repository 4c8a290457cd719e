// Throughput of the scrambler and the cost of a load and a save, on a small
// config.ini and on large ones with the two sections at their end.
//   build/bench/settings_bench
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "settings/ini_text.h"
#include "settings/settings.h"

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
      << settings::ScrambleText("192.168.10.20", settings::kCodecKey)
      << "\r\nDATABASEL=pos\r\nUSERIDSAL=sa\r\nUSERPASSL=" << settings::kValueMarker
      << settings::ScrambleText("secret", settings::kCodecKey)
      << "\r\n[unitsinfo]\r\nUNITNAME=unit\r\nSTORENAME=store\r\n";
}

std::string Provide(std::string_view key) { return std::string(key) + " value"; }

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
        [](std::string_view, const std::string& text) { benchmark::DoNotOptimize(text.data()); });
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LoadSettings)->Arg(0)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

// Six durable writes, each flushed to disk.
void BM_SaveSettings(benchmark::State& state) {
  ScratchDir dir;
  WriteConfig(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) settings::SaveSettings(Provide);
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_SaveSettings)
    ->Arg(0)
    ->Arg(256 << 10)
    ->Arg(1 << 20)
    ->Arg(4 << 20)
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
    benchmark::DoNotOptimize(settings::ini::FindValue(text, "unitsinfo", "UNITNAME"));
    benchmark::DoNotOptimize(settings::ini::WithValue(text, "server", "DATABASEL", "shop"));
  }
  state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_IniTextInMemory)->Arg(1 << 20)->Arg(4 << 20)->Unit(benchmark::kMillisecond);

void BM_LoadAndSave(benchmark::State& state) {
  ScratchDir dir;
  WriteConfig(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    settings::LoadSettings([](std::string_view, const std::string&) {});
    settings::SaveSettings(Provide);
  }
}
BENCHMARK(BM_LoadAndSave)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
