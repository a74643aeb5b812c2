/*
 * Tests read_regular_file against files written to a temporary folder, kernel files that report a
 * length of zero, and paths that are no regular file. Every read is given a byte limit. The tests
 * fix that a result holds the file's bytes unchanged, holds at most the limit plus one byte, and
 * that a refusal comes back as an empty optional within seconds instead of blocking.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>
#include <random>
#include <string>

#include "lib/file_reading.hpp"
#include "test_support.hpp"

using namespace tormelbrook;
using test_files::as_text;
using test_files::read_file;
using test_files::TemporaryFolder;

namespace {

// Every byte value, zero included, in no repeating order: a buffer left unfilled or filled twice shows.
std::string random_bytes(std::size_t size, unsigned seed) {
  // The fixed seed makes each case's content the same on every run; masking with 0xFF keeps one
  // byte of each 32-bit draw.
  std::mt19937 generator(seed);
  std::string bytes(size, '\0');
  for (auto& byte : bytes) byte = static_cast<char>(generator() & 0xFF);
  return bytes;
}

}  // namespace

TEST(ReadRegularFile, AnswersTheFileByteForByte) {
  TemporaryFolder folder;
  // 100 MiB is above the largest case, 37 MiB plus 5 bytes, so no case here is cut off by the
  // limit.
  constexpr std::uint64_t LIMIT = 100 * 1024 * 1024;
  struct Case {
    std::string name;
    std::string content;
  };
  // The sizes 4097 and 65537 lie one byte past 4 KiB and 64 KiB, so a read has to go on just past
  // a round size.
  const std::vector<Case> cases{
      {"empty.pdf", ""},
      {"one.pdf", "%"},
      {"zeroes.pdf", std::string(4097, '\0')},
      {"page.pdf", random_bytes(65537, 1)},
      {"large.pdf", random_bytes(37 * 1024 * 1024 + 5, 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto bytes = read_regular_file(folder.write(c.name, c.content), LIMIT);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_EQ(bytes->size(), c.content.size());
    // The bytes are compared as one string inside EXPECT_TRUE, so a failure does not print
    // megabytes of content.
    EXPECT_TRUE(as_text(*bytes) == c.content);
  }
}

TEST(ReadRegularFile, StopsOneByteAfterTheLimit) {
  TemporaryFolder folder;
  const std::string content = random_bytes(10000, 3);
  const auto path = folder.write("doc.pdf", content);
  struct Case {
    std::uint64_t limit;
    std::size_t expected_size;
  };
  // Each pair is a limit and the size expected: with 10000 bytes, limit 0 gives 1 byte and 9998
  // gives 9999, while 9999 and above give all 10000, since the file has no byte beyond them.
  for (const auto& [limit, expected_size] : std::vector<Case>{{0, 1}, {9998, 9999}, {9999, 10000}, {10000, 10000}, {1 << 20, 10000}}) {
    SCOPED_TRACE(limit);
    auto bytes = read_regular_file(path, limit);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(as_text(*bytes) == content.substr(0, expected_size));
  }
}

// Files of the kernel tell a length of 0 and still have content: the buffer must grow while
// reading and keep only what was read.
TEST(ReadRegularFile, ReadsPastALengthOfZero) {
  for (const char* path : {"/proc/self/cmdline", "/proc/self/environ"}) {
    SCOPED_TRACE(path);
    // The check that the expected text is not empty keeps the test from passing on two empty
    // reads.
    const std::string expected = read_file(path);
    ASSERT_FALSE(expected.empty());
    auto bytes = read_regular_file(path, 1 << 20);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_TRUE(as_text(*bytes) == expected);
  }
}

TEST(ReadRegularFile, RefusesWhatIsNoRegularFileWithoutBlocking) {
  TemporaryFolder folder;
  const auto fifo = folder.path() / "waiting.pdf";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::filesystem::create_directories(folder.path() / "folder.pdf");
  std::filesystem::create_symlink(folder.path() / "gone.pdf", folder.path() / "dangling.pdf");
  // A FIFO, a directory, a dangling link, an absent file and a character device: each must be
  // refused.
  for (const auto& path : {fifo, folder.path() / "folder.pdf", folder.path() / "dangling.pdf",
                           folder.path() / "absent.pdf", std::filesystem::path("/dev/zero")}) {
    SCOPED_TRACE(path.string());
    // The read runs on its own thread, so a call that blocks, as opening a FIFO with no writer
    // would, shows up as a five-second timeout instead of hanging the test.
    auto reading = std::async(std::launch::async, [&] { return read_regular_file(path, 1024); });
    ASSERT_EQ(reading.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_FALSE(reading.get().has_value());
  }
}
