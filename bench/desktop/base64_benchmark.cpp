// Base64 encoding throughput of the start-up hand-over's encoder on one file (100 MiB by default).
// run.sh compares it with coreutils' base64 on the same file in the same run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

#include "lib/base64_encoding.hpp"

static std::vector<std::uint8_t> load_input() {
  const char* path = std::getenv("BASE64_BENCH_FILE");
  std::ifstream in(path ? path : "", std::ios::binary);
  std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.empty()) bytes.assign(100u << 20, 0x5a);
  return bytes;
}

static void EncodeBase64Data(benchmark::State& state) {
  static const std::vector<std::uint8_t> input = load_input();
  for (auto _ : state) {
    std::string text = tormelbrook::encode_base64_data(input);
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK(EncodeBase64Data)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The encoding alone, into a buffer that is reused as coreutils reuses its own.
static void EncodeBase64IntoReusedBuffer(benchmark::State& state) {
  static const std::vector<std::uint8_t> input = load_input();
  std::string text(tormelbrook::base64_length(input.size()), '\0');
  for (auto _ : state) {
    tormelbrook::encode_base64_into(input, text.data());
    benchmark::DoNotOptimize(text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(input.size()));
}
BENCHMARK(EncodeBase64IntoReusedBuffer)->Unit(benchmark::kMillisecond)->MinTime(2.0);

BENCHMARK_MAIN();
