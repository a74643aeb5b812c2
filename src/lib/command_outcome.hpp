#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace tormelbrook {

// How a command call ends for the page: resolved with a JSON text, or rejected with one plain
// sentence (a German one for the shell's own failures, the framework's text for the others).
class [[nodiscard]] CommandOutcome {
 public:
  static CommandOutcome resolved(std::string json_text) { return CommandOutcome(true, std::move(json_text)); }
  static CommandOutcome null() { return resolved("null"); }
  static CommandOutcome rejected(std::string message) { return CommandOutcome(false, std::move(message)); }

  bool ok() const { return ok_; }
  // The result's JSON text when ok(), else the rejection sentence.
  const std::string& text() const { return text_; }
  std::string take_text() { return std::move(text_); }

 private:
  CommandOutcome(bool ok, std::string text) : ok_(ok), text_(std::move(text)) {}
  bool ok_;
  std::string text_;
};

// Why something could not be had; converts to any Expected: `return Failure{"why"};`, also
// from a fixed sentence held as a string_view.
struct Failure {
  Failure(std::string why) : why(std::move(why)) {}
  Failure(std::string_view why) : why(why) {}
  Failure(const char* why) : why(why) {}
  std::string why;
};

// A value or the text of why it could not be had: the framework's text for the argument readers,
// the German sentence for the folder save, and the update component's own text, which never
// reaches the page.
template <class T>
class [[nodiscard]] Expected {
 public:
  Expected(T value) : value_(std::move(value)) {}
  Expected(Failure failure) : error_(std::move(failure.why)) {}
  explicit operator bool() const { return value_.has_value(); }
  T& operator*() { return *value_; }
  const T& operator*() const { return *value_; }
  T* operator->() { return &*value_; }
  const T* operator->() const { return &*value_; }
  const std::string& error() const { return error_; }

 private:
  std::optional<T> value_;
  std::string error_;
};

}  // namespace tormelbrook
