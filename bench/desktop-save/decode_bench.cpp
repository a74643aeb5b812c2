// Decoding a 100 MiB file's Base64 text: our decoder against coreutils' `base64 -d`, same input,
// same run. The reference runs as its own process reading a file from the page cache and writing
// to /dev/null; both figures are per 100 MiB of decoded data.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <glib.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "lib/payload_decoding.hpp"

extern char** environ;

namespace {

// 100u << 20 is 104857600 bytes, a multiple of 8, so the word loop below fills every byte.
constexpr std::size_t FILE_BYTES = 100u << 20;

const std::string& payload_text() {
  // Built once on first call and shared by both benchmarks, so each side decodes the same text.
  static const std::string text = [] {
    std::string data(FILE_BYTES, '\0');
    // The fixed seed gives the same random bytes on every run, so figures from separate runs
    // compare.
    std::mt19937_64 random(100);
    for (std::size_t i = 0; i + 8 <= data.size(); i += 8) {
      const std::uint64_t word = random();
      std::memcpy(data.data() + i, &word, 8);
    }
    // For 104857600 bytes this gives 4 * ceil(104857600 / 3) = 139810136 characters, padding
    // included.
    gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(data.data()), data.size());
    std::string out(encoded);
    g_free(encoded);
    return out;
  }();
  return text;
}

const std::string& payload_file() {
  static const std::string path = [] {
    std::string pattern = std::string(g_get_tmp_dir()) + "/tormelbrook-decode-XXXXXX";
    // mkstemp rewrites the XXXXXX in place, which is why the pattern itself is returned as the
    // path.
    const int fd = ::mkstemp(pattern.data());
    const std::string& text = payload_text();
    // One write call must take the whole text; a short write counts as failure and ends the
    // program.
    if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size())) {
      std::perror("payload file");
      std::exit(1);
    }
    ::close(fd);
    return pattern;
  }();
  return path;
}

void decode_base64_data_100MiB(benchmark::State& state) {
  const std::string& text = payload_text();
  for (auto _ : state) {
    auto decoded = tormelbrook::decode_base64_data(text);
    if (!decoded || decoded->size() != FILE_BYTES) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(decoded->data());
  }
  // Throughput is counted in decoded bytes, not in the longer Base64 text.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FILE_BYTES));
}

void coreutils_base64_d_100MiB(benchmark::State& state) {
  const std::string& path = payload_file();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // Writable arrays, because argv takes char* rather than const char*.
  char program[] = "base64", flag[] = "-d";
  char* argv[] = {program, flag, const_cast<char*>(path.c_str()), nullptr};
  for (auto _ : state) {
    // The measured time spans spawn, the child's whole run and the wait, fed in through
    // SetIterationTime.
    const auto start = std::chrono::steady_clock::now();
    pid_t child;
    int status = 0;
    // A failed spawn, a wait error, a signal or a nonzero exit all stop the benchmark.
    if (posix_spawnp(&child, "base64", &actions, nullptr, argv, environ) != 0 ||
        ::waitpid(child, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("base64 -d failed");
      break;
    }
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  posix_spawn_file_actions_destroy(&actions);
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * FILE_BYTES));
}

}  // namespace

BENCHMARK(decode_base64_data_100MiB)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(coreutils_base64_d_100MiB)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(2.0);

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // Building the text and the file here keeps that work out of every timed iteration.
  payload_file();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(payload_file().c_str());
  return 0;
}
