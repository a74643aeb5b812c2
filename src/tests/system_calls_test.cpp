/*
 * Tests thin wrappers over POSIX calls: writing all bytes, reading at an offset, streams over
 * duplicated descriptors and taking over an inherited descriptor. Each works on real files in a
 * TemporaryFolder; the write test runs in a child process so that its file-size limit does not
 * reach the test runner.
 */
#include "lib/system_calls.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/test_files.hpp"

using namespace tormelbrook;
using test_files::bytes_of;
using test_files::in_child_process;
using test_files::read_file;
using test_files::Rights;
using test_files::TemporaryFolder;
namespace fs = std::filesystem;

// A write the file system stops part-way (a size limit here, a full disk in use) is a failure,
// never a short success; what went before stays written.
TEST(SystemCalls, WriteAllReportsAWriteCutOffPartWay) {
  TemporaryFolder temp;
  // SIGXFSZ is ignored so that crossing the limit makes the write fail instead of ending the
  // child.
  const std::string said = in_child_process(Rights::as_is, [&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // With a 3000-byte limit the first 2000 bytes fit; the second write stops after 1000 at the
    // limit, and write_all reports that as a refusal.
    const rlimit limit{3000, 3000};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const FileDescriptor file = system_calls::create_new_file(temp.path() / "cut", 0600);
    if (!file.valid()) return std::string("not created");
    const std::string first(2000, 'a');
    const std::string second(2000, 'b');
    std::string outcome = system_calls::write_all(file, bytes_of(first)) ? "first written" : "first refused";
    outcome += system_calls::write_all(file, bytes_of(second)) ? ", second written" : ", second refused";
    return outcome;
  });
  EXPECT_EQ(said, "first written, second refused");
  EXPECT_EQ(read_file(temp.path() / "cut"), std::string(2000, 'a') + std::string(1000, 'b'));
}

TEST(SystemCalls, ReadAtFillsFromTheOffsetOrFails) {
  TemporaryFolder temp;
  const fs::path path = temp.write("ten", "0123456789");
  const FileDescriptor file = system_calls::open_to_read(path);
  ASSERT_TRUE(file.valid());
  struct Case {
    std::uint64_t offset;
    std::size_t length;
    std::optional<std::string> read;
  };
  // Reads must fill the whole span: 7+4 runs past the 10-byte file and fails, offset 11 lies
  // beyond the end, while a zero-length read at offset 10 succeeds.
  const std::vector<Case> cases = {
      {0, 10, "0123456789"}, {3, 4, "3456"}, {10, 0, ""}, {7, 4, std::nullopt}, {11, 1, std::nullopt},
  };
  for (const Case& c : cases) {
    std::string into(c.length, '?');
    const bool read = system_calls::read_at(file, c.offset, {reinterpret_cast<std::uint8_t*>(into.data()), into.size()});
    EXPECT_EQ(read ? std::optional(into) : std::nullopt, c.read) << c.offset << "+" << c.length;
  }
}

// The stream owns a copy: closing it leaves the handle it was made from open and readable.
TEST(SystemCalls, AStreamOverACopyLeavesTheOriginalOpen) {
  TemporaryFolder temp;
  const FileDescriptor file = system_calls::open_to_read(temp.write("text", "inhalt"));
  ASSERT_TRUE(file.valid());
  // open_stream takes the duplicate, so fclose closes only that copy.
  std::FILE* stream = system_calls::open_stream(system_calls::duplicate(file), "rb");
  ASSERT_NE(stream, nullptr);
  char buffer[16] = {};
  EXPECT_EQ(std::fread(buffer, 1, sizeof buffer, stream), 6u);
  EXPECT_STREQ(buffer, "inhalt");
  std::fclose(stream);
  std::uint8_t first = 0;
  EXPECT_TRUE(system_calls::read_at(file, 0, {&first, 1}));
  EXPECT_EQ(first, 'i');
  // An invalid descriptor gives no stream.
  EXPECT_EQ(system_calls::open_stream(FileDescriptor(), "rb"), nullptr);
}

TEST(SystemCalls, TakesOnlyAnInheritedDescriptorAboveTheStandardThree) {
  // Rejected: empty text, the standard descriptors 0 and 2, a large number, stray characters
  // before or after, a sign, and a value too long for an int.
  for (std::string_view number : {"", "0", "2", "999999", "3x", "-3", " 3", "12345678901"}) {
    EXPECT_FALSE(system_calls::take_inherited_descriptor(number).valid()) << "'" << number << "'";
  }
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  {
    const FileDescriptor taken = system_calls::take_inherited_descriptor(std::to_string(pipe_fds[1]));
    ASSERT_TRUE(taken.valid());
    // Taking the descriptor sets close-on-exec on it.
    EXPECT_TRUE(::fcntl(pipe_fds[1], F_GETFD) & FD_CLOEXEC) << "a program started later must not inherit it";
    EXPECT_TRUE(system_calls::write_all(taken, bytes_of("1")));
  }
  // Taken means owned: the write end is closed with it, so the reader sees the byte, then the end.
  char buffer[4];
  EXPECT_EQ(::read(pipe_fds[0], buffer, sizeof buffer), 1);
  EXPECT_EQ(::read(pipe_fds[0], buffer, sizeof buffer), 0);
  ::close(pipe_fds[0]);
}
