/*
 * Holds each call's long strings, keyed by call number, as their pieces arrive, within bounds on
 * strings and bytes counted over all calls. add_piece appends to the call's open string or starts
 * a new one; claim hands the strings over once and removes the call; drop_idle removes calls gone
 * quiet. A call past a bound stays as dropped, so its claim fails.
 */
#include "lib/bridge_strings.hpp"

#include <algorithm>
#include <cstdint>

namespace tormelbrook {

PendingStringLimits pending_string_limits(std::uint64_t available_memory_bytes) {
  PendingStringLimits limits;
  // With 1 GiB free the byte bound becomes 512 MiB rather than the default 2 GiB.
  limits.bytes = static_cast<std::size_t>(std::min<std::uint64_t>(limits.bytes, available_memory_bytes / 2));
  return limits;
}

void PendingStrings::drop(Call& call) {
  for (const std::string& string : call.strings) bytes_ -= string.size();
  strings_ -= call.strings.size();
  // Swapping with an empty vector releases the storage, not only the elements.
  std::vector<std::string>().swap(call.strings);
  call.open = false;
  call.dropped = true;
}

void PendingStrings::add_piece(double call_number, std::string piece, bool last, Clock::time_point now) {
  Call& call = calls_[call_number];
  // Set even for a dropped call, so drop_idle keeps its refusal while pieces still come.
  call.last_piece = now;
  if (call.dropped) return;
  const bool starts_string = !call.open;
  if (bytes_ + piece.size() > limits_.bytes || (starts_string && strings_ + 1 > limits_.strings)) {
    drop(call);
    return;
  }
  if (starts_string) {
    call.strings.emplace_back();
    ++strings_;
  }
  bytes_ += piece.size();
  std::string& string = call.strings.back();
  if (string.empty()) {
    string = std::move(piece);
  } else {
    string += piece;
  }
  call.open = !last;
}

std::optional<std::vector<std::string>> PendingStrings::claim(double call_number, std::size_t count) {
  auto found = calls_.find(call_number);
  if (found == calls_.end()) {
    // A call that sent no strings has no entry and claims an empty list.
    if (count == 0) return std::vector<std::string>();
    return std::nullopt;
  }
  Call& call = found->second;
  std::optional<std::vector<std::string>> claimed;
  // Fails when a string is still open or the counts differ, say two arrived but three were
  // announced.
  if (!call.dropped && !call.open && call.strings.size() == count) {
    for (const std::string& string : call.strings) bytes_ -= string.size();
    strings_ -= call.strings.size();
    claimed = std::move(call.strings);
  } else {
    drop(call);
  }
  calls_.erase(found);
  return claimed;
}

void PendingStrings::drop_idle(Clock::time_point now) {
  for (auto it = calls_.begin(); it != calls_.end();) {
    if (now - it->second.last_piece > limits_.idle) {
      drop(it->second);
      it = calls_.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace tormelbrook
