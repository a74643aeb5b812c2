// ZIP extraction of any bytes: nothing is ever written outside the folder, no link is made, and
// no more is written than the archive holds.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

#include "fuzz/fuzz_check.hpp"
#include "lib/update/package.hpp"

using namespace tormelbrook::update;
namespace fs = std::filesystem;

namespace {

// One sandbox for the whole run: `out` is the extraction folder, and nothing else may appear in
// the sandbox.
const fs::path& sandbox() {
  static const fs::path path = [] {
    std::string pattern = (fs::temp_directory_path() / "tormelbrook-zip-fuzz-XXXXXX").string();
    FUZZ_CHECK(::mkdtemp(pattern.data()) != nullptr);
    return fs::path(pattern);
  }();
  return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const fs::path folder = sandbox() / "out";
  fs::remove_all(folder);
  fs::create_directory(folder);
  (void)extract_stored_zip(std::span(data, size), folder);

  std::uintmax_t written = 0;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    FUZZ_CHECK(!entry.is_symlink());
    FUZZ_CHECK(entry.is_directory() || entry.is_regular_file());
    const fs::path inside = fs::relative(entry.path(), folder);
    FUZZ_CHECK(!inside.empty() && *inside.begin() != "..");
    if (entry.is_regular_file()) written += entry.file_size();
  }
  FUZZ_CHECK(written <= size);
  std::size_t in_sandbox = 0;
  for (const auto& entry : fs::directory_iterator(sandbox())) {
    FUZZ_CHECK(entry.path() == folder);
    ++in_sandbox;
  }
  FUZZ_CHECK(in_sandbox == 1);
  fs::remove_all(folder);
  return 0;
}
