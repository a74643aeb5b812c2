#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// The long strings of a call (the Base64 texts of files to save) travel beside its arguments'
// JSON text, in pieces, each in a message of its own, and wait in the shell until the call's own
// message claims them. What waits is bounded: a page (or a script in it) that sends pieces and
// never the call cannot fill the memory.
namespace tormelbrook {

// Strings of at least this many UTF-16 units travel beside the text...
inline constexpr std::size_t ASIDE_STRING_LENGTH = 65536;
// ...in pieces of at most this many, so that no one message holds the window's thread for long,
// and at most this many pieces are on their way at once: the window's thread never takes a batch
// of them in one go.
inline constexpr std::size_t ASIDE_PIECE_LENGTH = 1 << 20;
inline constexpr std::size_t ASIDE_PIECES_IN_FLIGHT = 4;

struct PendingStringLimits {
  std::size_t strings = 10000;          // strings waiting, over all calls
  std::size_t bytes = 2ULL << 30;       // bytes waiting, over all calls
  std::chrono::seconds idle{60};        // a call whose pieces stop coming for this long is dropped
};

// The limits for a machine with `available_memory_bytes` free: at most 2 GiB, and no more than
// half of what is free, as the page holds the same strings at the same time.
PendingStringLimits pending_string_limits(std::uint64_t available_memory_bytes);

class PendingStrings {
 public:
  using Clock = std::chrono::steady_clock;
  explicit PendingStrings(PendingStringLimits limits = {}) : limits_(limits) {}

  // One piece of the next string of `call`; `last` ends that string. A piece that would take the
  // waiting strings past a bound drops everything of its call, and the call is refused when its
  // message comes.
  void add_piece(double call, std::string piece, bool last, Clock::time_point now);

  // The strings of `call` in the order they came, when its message says it sent `count` and all
  // of them arrived whole; nothing otherwise. Either way nothing of the call waits any longer.
  std::optional<std::vector<std::string>> claim(double call, std::size_t count);

  // Drops the strings of every call whose pieces stopped coming more than the idle bound ago.
  void drop_idle(Clock::time_point now);

  std::size_t waiting_bytes() const { return bytes_; }
  std::size_t waiting_strings() const { return strings_; }
  bool empty() const { return calls_.empty(); }

 private:
  struct Call {
    std::vector<std::string> strings;
    bool open = false;      // the last string still takes pieces
    bool dropped = false;   // past a bound: refused when it comes
    Clock::time_point last_piece;
  };
  void drop(Call& call);

  PendingStringLimits limits_;
  std::map<double, Call> calls_;
  std::size_t bytes_ = 0;
  std::size_t strings_ = 0;
};

}  // namespace tormelbrook
