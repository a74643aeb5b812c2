#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tormelbrook::update {

// A version after SemVer 2.0.0: three numbers, optional pre-release and build identifiers.
struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;
  std::vector<std::string> build;

  bool operator==(const SemanticVersion&) const = default;
};

// Strict: no leading "v", no blanks, no leading zeros in numbers, every identifier non-empty.
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// The text form: "1.2.3-beta.1+build.5".
std::string to_string(const SemanticVersion& version);

// SemVer precedence first; versions equal in precedence are then ordered by their build
// metadata (none below any, then identifier by identifier as for pre-releases).
std::strong_ordering compare(const SemanticVersion& a, const SemanticVersion& b);

// Manifests and signatures may write "v1.2.3" or "vv1.2.3": only lower-case letters v go.
std::string_view strip_leading_v(std::string_view text);

}  // namespace tormelbrook::update
