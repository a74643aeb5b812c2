// Saving 20 PDFs of 5 MiB from the page into a folder, timed in the page from the call to the
// answer: the bridge, the decoding and the writing. Beside it, the same decode-and-write work done
// by coreutils (`base64 -d` per file into a folder) and a plain `cp` of the decoded files.
// Runs the end-to-end build of the program under the display it is given (use xvfb-run -a).
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <random>
#include <vector>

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

double seconds_of(const std::string& command) {
  const auto start = std::chrono::steady_clock::now();
  if (std::system(command.c_str()) != 0) throw std::runtime_error("failed: " + command);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void report(const std::string& what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const double mib = FILES * (FILE_BYTES / 1048576.0);
  std::printf("%-44s best %7.1f ms  median %7.1f ms  (%.0f MiB/s)\n", what.c_str(), times.front() * 1000,
              times[times.size() / 2] * 1000, mib / times.front());
}

}  // namespace

int main() {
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
    std::ofstream(input / ("Teil " + std::to_string(i) + ".pdf"), std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    std::ofstream(input / ("Teil " + std::to_string(i) + ".b64"), std::ios::binary) << tormelbrook::encode_base64_data(bytes);
  }

  std::vector<double> program_times, encode_times;
  {
    DesktopProgram program({.environment = {{"TORMELBROOK_TEST_FOLDER_CHOICE", target.string()}}});
    // The page makes its own 20 files and their Base64 texts, as the split screen would.
    program.execute_async(R"JS(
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
    for (int round = 0; round < ROUNDS; ++round) {
      clear(target);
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
    }
    for (int i = 1; i <= FILES; ++i) {
      if (fs::file_size(target / ("Teil " + std::to_string(i) + ".pdf")) != FILE_BYTES) {
        std::cerr << "wrong size of Teil " << i << "\n";
        return 1;
      }
    }
  }

  std::vector<double> base64_times, copy_times;
  const std::string in = "'" + input.string() + "'", out = "'" + target.string() + "'";
  for (int round = 0; round < ROUNDS; ++round) {
    clear(target);
    base64_times.push_back(seconds_of("for i in $(seq 1 " + std::to_string(FILES) + "); do base64 -d " + in +
                                      "/\"Teil $i.b64\" > " + out + "/\"Teil $i.pdf\"; done"));
    clear(target);
    copy_times.push_back(seconds_of("cp " + in + "/*.pdf " + out + "/"));
  }

  std::printf("20 files of 5 MiB (100 MiB) into one folder, %d rounds\n", ROUNDS);
  report("desktop program: page call to answer", program_times);
  report("coreutils: base64 -d of each file", base64_times);
  report("coreutils: cp of the decoded files", copy_times);
  return 0;
}
