// Base64 both ways on a 100 MiB file: our encoder and decoder against coreutils' base64, same
// files, same run, timed the same way. Each side is a whole process run (start, read the file
// from the page cache a piece at a time, convert, write to /dev/null), spawned and waited for by
// this program, alternately, the same number of times; the figures are medians.
// `base64_bench --encode FILE` and `--decode FILE` are our side: they write the result to stdout.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <string_view>

#include "../process_runs.hpp"
#include "lib/base64_encoding.hpp"
#include "lib/payload_decoding.hpp"

namespace {

constexpr std::size_t FILE_BYTES = 100u << 20;
constexpr int RUNS = 7;

tormelbrook::Bytes read_file(const char* path) {
  const int fd = ::open(path, O_RDONLY);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) throw std::runtime_error(std::string("cannot read ") + path);
  tormelbrook::Bytes bytes(static_cast<std::size_t>(info.st_size));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
    if (got <= 0) throw std::runtime_error(std::string("cannot read ") + path);
    done += static_cast<std::size_t>(got);
  }
  ::close(fd);
  return bytes;
}

void write_out(const void* data, std::size_t size) {
  const auto* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t put = ::write(STDOUT_FILENO, at, size);
    if (put <= 0) throw std::runtime_error("cannot write");
    at += put, size -= static_cast<std::size_t>(put);
  }
}

// Fills `piece` from the file as far as it goes; fewer bytes only at the end.
std::size_t read_piece(int fd, std::uint8_t* piece, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, piece + done, size - done);
    if (got < 0) throw std::runtime_error("cannot read");
    if (got == 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

// Streams the file through the program's encoder or decoder a piece at a time, as coreutils does,
// so that both sides convert the same bytes without a hundred megabytes of fresh memory; the
// pieces are small enough that their buffers are the same memory every time. Pieces are whole
// groups: 48 KiB of bytes, or 64 KiB of Base64 text without line breaks (as base64 -w0 writes it).
int our_side(std::string_view mode, const char* path) {
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) throw std::runtime_error(std::string("cannot read ") + path);
  const bool encode = mode == "--encode";
  const std::size_t piece_size = encode ? 48u << 10 : 64u << 10;
  tormelbrook::Bytes piece(piece_size);
  const auto text = std::make_unique_for_overwrite<char[]>(encode ? tormelbrook::base64_length(piece_size) : 0);
  for (;;) {
    const std::size_t got = read_piece(fd, piece.data(), piece.size());
    if (got == 0) break;
    if (encode) {
      tormelbrook::encode_base64_into({piece.data(), got}, text.get());
      write_out(text.get(), tormelbrook::base64_length(got));
    } else {
      const auto decoded =
          tormelbrook::decode_base64_data(std::string_view(reinterpret_cast<const char*>(piece.data()), got));
      if (!decoded) return 1;
      write_out(decoded->data(), decoded->size());
    }
    if (got < piece.size()) break;
  }
  ::close(fd);
  return 0;
}

bool same_file(const std::filesystem::path& a, const std::filesystem::path& b) {
  return read_file(a.c_str()) == read_file(b.c_str());
}

struct Row {
  const char* name;
  std::vector<std::string> ours, reference;
};

int compare(const std::filesystem::path& work) {
  const std::string self = std::filesystem::read_symlink("/proc/self/exe");
  const std::string data = work / "data.bin", text = work / "data.b64";
  {
    std::vector<std::uint64_t> words(FILE_BYTES / 8);
    std::mt19937_64 random(100);
    for (auto& word : words) word = random();
    std::ofstream(data, std::ios::binary).write(reinterpret_cast<const char*>(words.data()), FILE_BYTES);
  }
  const std::string load_before = bench::load_average();

  // Both sides must give the same bytes before their times mean anything.
  bench::run_seconds({"base64", "-w0", data}, text);
  bench::run_seconds({self, "--encode", data}, work / "ours.b64");
  bench::run_seconds({self, "--decode", text}, work / "ours.bin");
  if (!same_file(text, work / "ours.b64") || !same_file(data, work / "ours.bin")) {
    std::cerr << "our output differs from coreutils'\n";
    return 1;
  }

  const Row rows[] = {
      {"encode 100 MiB", {self, "--encode", data}, {"base64", "-w0", data}},
      {"decode 100 MiB", {self, "--decode", text}, {"base64", "-d", text}},
  };
  std::printf("Base64, whole process runs to /dev/null, median of %d alternating runs each\n", RUNS);
  std::printf("load average before: %s\n", load_before.c_str());
  std::printf("%-15s %9s %8s %8s %13s %8s %8s %7s\n", "", "ours ms", "MiB/s", "faults", "coreutils ms", "MiB/s",
              "faults", "ratio");
  for (const Row& row : rows) {
    std::vector<double> ours, reference, ours_faults, reference_faults;
    for (int i = 0; i < RUNS; ++i) {
      const auto a = bench::run_process(row.ours, "/dev/null"), b = bench::run_process(row.reference, "/dev/null");
      ours.push_back(a.seconds), ours_faults.push_back(a.page_faults);
      reference.push_back(b.seconds), reference_faults.push_back(b.page_faults);
    }
    const double a = bench::median(ours), b = bench::median(reference);
    std::printf("%-15s %9.1f %8.0f %8.0f %13.1f %8.0f %8.0f %6.2fx\n", row.name, a * 1000, 100 / a,
                bench::median(ours_faults), b * 1000, 100 / b, bench::median(reference_faults), a / b);
  }
  std::printf("load average after:  %s\n", bench::load_average().c_str());
  std::printf("ratio = our time / coreutils' time (below 1: ours is faster); faults: minor page faults of the run\n");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3) return our_side(argv[1], argv[2]);
  const auto work = std::filesystem::temp_directory_path() / ("base64-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(work);
  int status = 1;
  try {
    status = compare(work);
  } catch (const std::exception& error) {
    std::cerr << error.what() << "\n";
  }
  std::filesystem::remove_all(work);
  return status;
}
