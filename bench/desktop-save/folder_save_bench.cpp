// Saving 20 PDFs of 5 MiB from the page into a folder, timed in the page from the call to the
// answer: the bridge, the decoding and the writing, no process start. Beside it, in the same run,
// the same decode-and-write work by coreutils (one `base64 -d` per file, its output into the
// folder; 20 process starts included) and a plain `cp` of the decoded files. Medians of the
// same number of rounds. While the files cross, the window's main loop notes how long it was away
// (tests/desktop/main_loop_watch.cpp): the longest stall of each round is printed, to stay under
// 250 ms. Runs the end-to-end build of the program under the display it is given (use xvfb-run -a).
#include <time.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <thread>
#include <vector>

#include "../process_runs.hpp"
#include "desktop_program.hpp"
#include "lib/base64_encoding.hpp"

using namespace tormelbrook::e2e;
namespace fs = std::filesystem;

namespace {

constexpr int FILES = 20;
constexpr std::size_t FILE_BYTES = 5u << 20;
constexpr int ROUNDS = 3;

void clear(const fs::path& folder) {
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove(entry.path());
}

std::string name_of(int i, const char* extension) { return "Teil " + std::to_string(i) + extension; }

double monotonic_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

// The longest time the program's main loop was away between `from` and `to` (monotonic ms).
double longest_stall(const fs::path& log, double from, double to) {
  std::ifstream lines(log);
  double at = 0, away = 0, longest = 0;
  while (lines >> at >> away) {
    if (at >= from && at - away <= to) longest = std::max(longest, away);
  }
  return longest;
}

void report(const std::string& what, const std::vector<double>& times, double ours) {
  const double median = bench::median(times);
  const double mib = FILES * (FILE_BYTES / 1048576.0);
  std::printf("%-42s median %7.1f ms  (%4.0f MiB/s)  ours / this %5.2fx\n", what.c_str(), median * 1000, mib / median,
              ours / median);
}

}  // namespace

int main() {
  const std::string load_before = bench::load_average();
  const TemporaryFolder work;
  const fs::path root = work.path();
  const fs::path target = root / "Ziel", input = root / "input";
  fs::create_directories(target);
  fs::create_directories(input);

  // The reference's input: 20 Base64 texts and the files they stand for.
  std::mt19937_64 random(20);
  for (int i = 1; i <= FILES; ++i) {
    std::vector<std::uint8_t> bytes(FILE_BYTES);
    for (std::size_t j = 0; j + 8 <= bytes.size(); j += 8) {
      const std::uint64_t word = random();
      std::memcpy(bytes.data() + j, &word, 8);
    }
    std::ofstream(input / name_of(i, ".pdf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(input / name_of(i, ".b64"), std::ios::binary) << tormelbrook::encode_base64_data(bytes);
  }

  std::vector<double> program_times, stalls;
  double at_rest = 0;
  const fs::path stall_log = root / "stalls.log";
  {
    DesktopProgram program({.environment = {{"TORMELBROOK_TEST_FOLDER_CHOICE", target.string()},
                                            {"TORMELBROOK_TEST_STALL_LOG", stall_log.string()}}});
    // A loaded machine takes longer than WebDriver's 30 s for a script.
    program.command("POST", "/timeouts", {{"script", 600000}});
    // The page makes its own 20 files and their Base64 texts, as the split screen would.
    const nlohmann::json made = program.execute_async(R"JS(
      const [count, size, done] = arguments;
      const started = performance.now();
      const files = [];
      (async () => {
        for (let i = 1; i <= count; i++) {
          const bytes = new Uint8Array(size);
          for (let at = 0; at < size; at += 65536) crypto.getRandomValues(bytes.subarray(at, at + 65536));
          const url = await new Promise(resolve => {
            const reader = new FileReader();
            reader.onload = () => resolve(reader.result);
            reader.readAsDataURL(new Blob([bytes]));
          });
          files.push({ name: `Teil ${i}.pdf`, bytesBase64: url.slice(url.indexOf(',') + 1) });
        }
        window.benchFiles = files;
        done(performance.now() - started);
      })();
    )JS", nlohmann::json::array({FILES, FILE_BYTES}));
    if (!made.is_number()) {
      std::cerr << "the page could not make its files: " << made.dump() << "\n";
      return 1;
    }
    // The same watch over the idle window first: on a busy machine the main loop waits for a
    // processor too, and that is no stall of ours.
    const double rest_from = monotonic_ms();
    std::this_thread::sleep_for(std::chrono::seconds(5));
    at_rest = longest_stall(stall_log, rest_from, monotonic_ms());
    for (int round = 0; round < ROUNDS; ++round) {
      clear(target);
      const double from = monotonic_ms();
      const nlohmann::json answer = program.execute_async(R"JS(
        const done = arguments[0];
        const started = performance.now();
        window.tormelbrookShell.invoke('save_pdfs_to_folder', { files: window.benchFiles })
          .then(result => done({ ms: performance.now() - started, result }), error => done({ error: String(error) }));
      )JS");
      if (!answer.contains("ms") || answer["result"]["savedCount"] != FILES) {
        std::cerr << "save failed: " << answer.dump() << "\n";
        return 1;
      }
      program_times.push_back(answer["ms"].get<double>() / 1000);
      stalls.push_back(longest_stall(stall_log, from, monotonic_ms()));
    }
    for (int i = 1; i <= FILES; ++i) {
      if (fs::file_size(target / name_of(i, ".pdf")) != FILE_BYTES) {
        std::cerr << "wrong size of Teil " << i << "\n";
        return 1;
      }
    }
  }

  std::vector<double> base64_times, copy_times;
  std::vector<std::string> copy = {"cp"};
  for (int i = 1; i <= FILES; ++i) copy.push_back(input / name_of(i, ".pdf"));
  copy.push_back(target);
  for (int round = 0; round < ROUNDS; ++round) {
    clear(target);
    double seconds = 0;
    for (int i = 1; i <= FILES; ++i) {
      seconds += bench::run_seconds({"base64", "-d", input / name_of(i, ".b64")}, target / name_of(i, ".pdf"));
    }
    base64_times.push_back(seconds);
    clear(target);
    copy_times.push_back(bench::run_seconds(copy, "/dev/null"));
  }

  const double ours = bench::median(program_times);
  std::printf("20 files of 5 MiB (100 MiB) into one folder, median of %d rounds each\n", ROUNDS);
  std::printf("load average before: %s, after: %s\n", load_before.c_str(), bench::load_average().c_str());
  std::printf("%-42s median %7.1f ms  (%4.0f MiB/s)\n", "ours: page call to answer", ours * 1000,
              FILES * (FILE_BYTES / 1048576.0) / ours);
  report("coreutils: base64 -d of each file", base64_times, ours);
  report("coreutils: cp of the decoded files", copy_times, ours);
  std::printf("%-42s", "longest main-loop stall per round:");
  for (double stall : stalls) std::printf(" %6.1f ms", stall);
  std::printf("  (bound 250 ms; at rest, without a save, %.1f ms)\n", at_rest);
  return 0;
}
