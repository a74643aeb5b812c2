/*
 * Wraps curl's URL API to check and normalise endpoint URLs, and fills endpoint placeholders with
 * this program's values. parse_absolute_url hands the text to a CURLU handle and reads back the
 * normalised URL and its scheme; the handle and each returned string are freed through the
 * deleters. fill_endpoint_placeholders percent-encodes the version and uses replace_all for each
 * placeholder.
 */
#include "lib/update/url.hpp"

#include <curl/curl.h>

#include <memory>

namespace tormelbrook::update {
namespace {

struct UrlHandleDeleter {
  void operator()(CURLU* handle) const { curl_url_cleanup(handle); }
};
struct CurlTextDeleter {
  void operator()(char* text) const { curl_free(text); }
};

std::optional<std::string> get_part(CURLU* handle, CURLUPart part) {
  char* raw = nullptr;
  // curl allocates the text; it is copied into a std::string and freed with curl_free when `owned`
  // goes out of scope.
  if (curl_url_get(handle, part, &raw, 0) != CURLUE_OK || raw == nullptr) return std::nullopt;
  std::unique_ptr<char, CurlTextDeleter> owned(raw);
  return std::string(raw);
}

void replace_all(std::string& text, std::string_view from, std::string_view to) {
  // The search resumes after the inserted text, so a replacement that itself holds the placeholder
  // is not expanded again.
  for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size())) {
    text.replace(pos, from.size(), to);
  }
}

}  // namespace

std::optional<AbsoluteUrl> parse_absolute_url(std::string_view text) {
  // The URL reader wants a C string: an embedded NUL would cut the text short unnoticed.
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  std::unique_ptr<CURLU, UrlHandleDeleter> handle(curl_url());
  if (!handle) return std::nullopt;
  std::string owned(text);
  // CURLU_NON_SUPPORT_SCHEME lets schemes curl cannot fetch pass; the https rule is left to the
  // caller.
  if (curl_url_set(handle.get(), CURLUPART_URL, owned.c_str(), CURLU_NON_SUPPORT_SCHEME) != CURLUE_OK) {
    return std::nullopt;
  }
  auto normalised = get_part(handle.get(), CURLUPART_URL);
  auto scheme = get_part(handle.get(), CURLUPART_SCHEME);
  if (!normalised || !scheme) return std::nullopt;
  return AbsoluteUrl{std::move(*normalised), std::move(*scheme)};
}

std::string percent_encode_version(std::string_view version) {
  static constexpr char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : version) {
    if (c < 32 || c == '+' || c >= 127) {
      out += '%';
      // High nibble, then low: '+' (0x2B) gives "%2B", so "1.0+build" becomes "1.0%2Bbuild".
      out += hex[c >> 4];
      out += hex[c & 0x0F];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

std::string fill_endpoint_placeholders(std::string_view endpoint, const EndpointValues& values) {
  std::string version = percent_encode_version(values.current_version);
  std::string text(endpoint);
  // Both spellings are replaced, the percent-encoded ones first; only the version is encoded, and
  // the other values go in as given.
  replace_all(text, "%7B%7Bcurrent_version%7D%7D", version);
  replace_all(text, "%7B%7Btarget%7D%7D", values.target);
  replace_all(text, "%7B%7Barch%7D%7D", values.arch);
  replace_all(text, "%7B%7Bbundle_type%7D%7D", values.bundle_type);
  replace_all(text, "{{current_version}}", version);
  replace_all(text, "{{target}}", values.target);
  replace_all(text, "{{arch}}", values.arch);
  replace_all(text, "{{bundle_type}}", values.bundle_type);
  return text;
}

}  // namespace tormelbrook::update
