#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tormelbrook::update {

// An absolute URL as the HTTP client's URL reader holds it: `text` is its normalised form,
// `scheme` is lower case.
struct AbsoluteUrl {
  std::string text;
  std::string scheme;
};

std::optional<AbsoluteUrl> parse_absolute_url(std::string_view text);

// What the endpoint placeholders stand for in this program.
struct EndpointValues {
  std::string current_version;
  std::string target;
  std::string arch;
  std::string bundle_type;
};

// Fills "{{current_version}}", "{{target}}", "{{arch}}" and "{{bundle_type}}", their
// percent-encoded forms first, into an endpoint's normalised text.
std::string fill_endpoint_placeholders(std::string_view endpoint, const EndpointValues& values);

// Percent-encodes control bytes, "+", DEL and every byte above 127; the rest stays.
std::string percent_encode_version(std::string_view version);

}  // namespace tormelbrook::update
