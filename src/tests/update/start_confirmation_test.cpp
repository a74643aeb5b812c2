/*
 * Tests the start handshake of a program started by an update. A pipe's write descriptor is given
 * by number in START_CONFIRMATION_VARIABLE, take_start_confirmation picks it up, and confirm_start
 * writes to it.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

#include "lib/update/start_confirmation.hpp"
#include "tests/test_files.hpp"

using namespace tormelbrook::update;
using tormelbrook::test_files::in_child_process;
using tormelbrook::test_files::Rights;

// The program started by an update takes the descriptor from its environment, keeps it from what
// it starts itself, and confirms once.
TEST(StartConfirmation, ConfirmsOnceThroughTheDescriptorItWasGiven) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // The work runs in a child process so that setenv and the descriptor flags leave the test
  // process untouched. The child reports what it observed as text.
  const std::string said = in_child_process(Rights::as_is, [&] {
    ::close(pipe_fds[0]);
    ::setenv(std::string(START_CONFIRMATION_VARIABLE).c_str(), std::to_string(pipe_fds[1]).c_str(), 1);
    take_start_confirmation();
    std::string state = std::getenv(std::string(START_CONFIRMATION_VARIABLE).c_str()) ? "variable kept" : "variable gone";
    state += (::fcntl(pipe_fds[1], F_GETFD) & FD_CLOEXEC) ? ", closes on exec" : ", inherited";
    confirm_start();
    confirm_start();
    return state;
  });
  ::close(pipe_fds[1]);
  EXPECT_EQ(said, "variable gone, closes on exec");
  std::string confirmed;
  char buffer[8];
  // The parent closed its write end above, so read reaches end of file once the child's copy is
  // gone. Two confirm_start calls must yield the single byte 1.
  for (ssize_t got; (got = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) confirmed.append(buffer, static_cast<std::size_t>(got));
  ::close(pipe_fds[0]);
  EXPECT_EQ(confirmed, "1");
}
