#include <gtest/gtest.h>

#include "lib/bridge_strings.hpp"

using namespace tormelbrook;
using namespace std::chrono_literals;
using Strings = std::vector<std::string>;

namespace {
const PendingStrings::Clock::time_point T0{};
}

TEST(PendingStrings, JoinsThePiecesOfEachStringAndHandsThemToTheirCall) {
  PendingStrings pending;
  pending.add_piece(7, "AAA", false, T0);
  pending.add_piece(8, "x", true, T0);  // another call's strings wait apart
  pending.add_piece(7, "BB", true, T0);
  pending.add_piece(7, "C", true, T0);
  EXPECT_EQ(pending.waiting_bytes(), 7u);
  EXPECT_EQ(pending.claim(7, 2), (Strings{"AAABB", "C"}));
  EXPECT_EQ(pending.claim(8, 1), (Strings{"x"}));
  EXPECT_EQ(pending.claim(9, 0), Strings{});
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(pending.waiting_bytes(), 0u);
  EXPECT_EQ(pending.waiting_strings(), 0u);
}

// A call whose strings did not all arrive whole is refused rather than read with a placeholder
// standing in for a file; nothing of it waits afterwards.
TEST(PendingStrings, ACallMissingAStringOrAPieceGetsNothing) {
  PendingStrings pending;
  pending.add_piece(1, "A", true, T0);
  EXPECT_EQ(pending.claim(1, 2), std::nullopt);
  pending.add_piece(2, "A", false, T0);
  EXPECT_EQ(pending.claim(2, 1), std::nullopt) << "its last piece never came";
  EXPECT_EQ(pending.claim(3, 1), std::nullopt);
  EXPECT_TRUE(pending.empty());
  EXPECT_EQ(pending.waiting_bytes(), 0u);
}

TEST(PendingStrings, DropsWhatGoesPastABoundAndRefusesItsCall) {
  struct Case {
    const char* what;
    PendingStringLimits limits;
    int strings;
    std::size_t piece;
  };
  const std::vector<Case> cases = {
      {"bytes", {.strings = 100, .bytes = 1000}, 11, 100},
      {"strings", {.strings = 3, .bytes = 1000}, 4, 1},
  };
  for (const Case& c : cases) {
    PendingStrings pending(c.limits);
    pending.add_piece(5, "ok", true, T0);  // another call keeps what it has
    for (int i = 0; i < c.strings; ++i) pending.add_piece(1, std::string(c.piece, 'x'), true, T0);
    EXPECT_EQ(pending.waiting_bytes(), 2u) << c.what;
    EXPECT_EQ(pending.claim(1, static_cast<std::size_t>(c.strings)), std::nullopt) << c.what;
    EXPECT_EQ(pending.claim(5, 1), Strings{"ok"}) << c.what;
  }
}

// 40 strings of 50 MB under one call number, never claimed, held 2 GiB. Now the first that goes
// past the bound drops them all, and pieces that come later are not kept either.
TEST(PendingStrings, UnclaimedStringsNeverHoldMoreThanTheBound) {
  PendingStrings pending({.strings = 10000, .bytes = 64 << 20});
  const std::string piece(1 << 20, 'A');
  std::size_t most = 0;
  for (int i = 0; i < 200; ++i) {
    pending.add_piece(1, piece, i % 50 == 49, T0);
    most = std::max(most, pending.waiting_bytes());
  }
  EXPECT_LE(most, std::size_t{64} << 20);
  EXPECT_EQ(pending.waiting_bytes(), 0u);
}

TEST(PendingStrings, ACallWhosePiecesStopComingIsDroppedAfterTheIdleBound) {
  PendingStrings pending({.idle = 60s});
  pending.add_piece(1, "A", false, T0);
  pending.add_piece(2, "B", true, T0 + 50s);
  pending.drop_idle(T0 + 59s);
  EXPECT_EQ(pending.waiting_bytes(), 2u);
  pending.drop_idle(T0 + 61s);
  EXPECT_EQ(pending.waiting_bytes(), 1u);
  EXPECT_EQ(pending.claim(1, 1), std::nullopt);
  EXPECT_EQ(pending.claim(2, 1), Strings{"B"});
}

TEST(PendingStringLimits, TakeAtMostHalfOfTheFreeMemory) {
  EXPECT_EQ(pending_string_limits(64ULL << 30).bytes, 2ULL << 30);
  EXPECT_EQ(pending_string_limits(1ULL << 30).bytes, 512ULL << 20);
}
