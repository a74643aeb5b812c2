/*
 * Parses, prints and orders versions after SemVer 2.0.0. Parsing cuts the text from the right:
 * build metadata after the first "+", then pre-release after the first "-", then three numbers
 * split at dots. A malformed part fails the whole parse. Ordering compares the three numbers, then
 * the pre-release identifiers, then the build identifiers, each list through compare_identifier.
 */
#include "lib/update/semantic_version.hpp"

#include <charconv>

namespace tormelbrook::update {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_identifier_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

bool all_digits(std::string_view text) {
  for (char c : text) {
    if (!is_digit(c)) return false;
  }
  return true;
}

std::optional<std::uint64_t> parse_number(std::string_view text) {
  // Example: "0" passes, "01" and "" fail; "18446744073709551616" is all digits but does not fit
  // in 64 bits, which from_chars reports as an error.
  if (text.empty() || !all_digits(text) || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Splits at "." into identifiers made of [0-9A-Za-z-]; numeric pre-release identifiers must
// not have leading zeros, build identifiers may.
std::optional<std::vector<std::string>> parse_identifiers(std::string_view text, bool numeric_without_leading_zero) {
  std::vector<std::string> identifiers;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = text.find('.', start);
    // When no dot follows, the last identifier runs to the end of the text.
    std::string_view identifier = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Empty identifiers, as in "1.2.3-" or "rc..1", are refused.
    if (identifier.empty()) return std::nullopt;
    for (char c : identifier) {
      if (!is_identifier_char(c)) return std::nullopt;
    }
    // Applies to pre-release identifiers only: "rc.01" is refused, while the build identifier
    // "007" passes.
    if (numeric_without_leading_zero && all_digits(identifier) && identifier.size() > 1 && identifier[0] == '0') {
      return std::nullopt;
    }
    identifiers.emplace_back(identifier);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return identifiers;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  bool a_numeric = all_digits(a);
  bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    // Equal-length digit strings compare like their numbers; build identifiers may carry
    // leading zeros, so strip them first.
    std::string_view x = a, y = b;
    while (x.size() > 1 && x[0] == '0') x.remove_prefix(1);
    while (y.size() > 1 && y[0] == '0') y.remove_prefix(1);
    // Example: "2" against "10" compares lengths 1 and 2, so 2 ranks below 10 without any
    // conversion. The build identifier "007" equals "7" in value and then ranks above it because
    // its text is longer.
    if (x.size() != y.size()) return x.size() <=> y.size();
    if (auto order = x.compare(y) <=> 0; order != 0) return order;
    return a.size() <=> b.size();
  }
  // A numeric identifier ranks below any identifier that holds a letter or a hyphen.
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  // Other identifiers compare byte by byte, so "RC" ranks below "rc".
  return a.compare(b) <=> 0;
}

std::strong_ordering compare_identifier_lists(const std::vector<std::string>& a, const std::vector<std::string>& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (auto order = compare_identifier(a[i], b[i]); order != 0) return order;
  }
  // When the shared identifiers are equal, the longer list ranks higher: "alpha" ranks below
  // "alpha.1".
  return a.size() <=> b.size();
}

void append_identifiers(std::string& out, char lead, const std::vector<std::string>& identifiers) {
  for (std::size_t i = 0; i < identifiers.size(); ++i) {
    out += i == 0 ? lead : '.';
    out += identifiers[i];
  }
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  // The "+" is split off first so that a hyphen inside build metadata, as in "1.2.3+build-5", is
  // not read as the start of a pre-release.
  std::size_t plus = text.find('+');
  if (plus != std::string_view::npos) {
    auto build = parse_identifiers(text.substr(plus + 1), false);
    if (!build) return std::nullopt;
    version.build = std::move(*build);
    text = text.substr(0, plus);
  }
  std::size_t dash = text.find('-');
  if (dash != std::string_view::npos) {
    auto pre_release = parse_identifiers(text.substr(dash + 1), true);
    if (!pre_release) return std::nullopt;
    version.pre_release = std::move(*pre_release);
    text = text.substr(0, dash);
  }
  std::size_t first_dot = text.find('.');
  // Fewer than two dots fails; a third dot stays in the patch text, which then fails parse_number.
  if (first_dot == std::string_view::npos) return std::nullopt;
  std::size_t second_dot = text.find('.', first_dot + 1);
  if (second_dot == std::string_view::npos) return std::nullopt;
  auto major = parse_number(text.substr(0, first_dot));
  auto minor = parse_number(text.substr(first_dot + 1, second_dot - first_dot - 1));
  auto patch = parse_number(text.substr(second_dot + 1));
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::string to_string(const SemanticVersion& version) {
  std::string out = std::to_string(version.major) + '.' + std::to_string(version.minor) + '.' + std::to_string(version.patch);
  append_identifiers(out, '-', version.pre_release);
  append_identifiers(out, '+', version.build);
  return out;
}

std::strong_ordering compare(const SemanticVersion& a, const SemanticVersion& b) {
  if (auto order = a.major <=> b.major; order != 0) return order;
  if (auto order = a.minor <=> b.minor; order != 0) return order;
  if (auto order = a.patch <=> b.patch; order != 0) return order;
  // A release ranks above its pre-releases.
  if (a.pre_release.empty() != b.pre_release.empty()) {
    // Example: 1.0.0 ranks above 1.0.0-rc.1.
    return a.pre_release.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  }
  if (auto order = compare_identifier_lists(a.pre_release, b.pre_release); order != 0) return order;
  // Build lists use the same rules as pre-releases, so a version without build metadata ranks
  // below one with it.
  return compare_identifier_lists(a.build, b.build);
}

// Every leading "v" goes, so "vv1.2.3" gives "1.2.3"; an upper-case "V" stays and then fails
// parsing.
std::string_view strip_leading_v(std::string_view text) {
  while (!text.empty() && text.front() == 'v') text.remove_prefix(1);
  return text;
}

}  // namespace tormelbrook::update
