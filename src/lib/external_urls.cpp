/*
 * Checks an address against the fixed allowed list by exact match, and only then hands it to the
 * platform opener.
 */
#include "lib/external_urls.hpp"

namespace tormelbrook {

bool is_allowed_external_url(std::string_view text) {
  for (std::string_view entry : ALLOWED_EXTERNAL_URLS) {
    if (entry == text) return true;
  }
  return false;
}

CommandOutcome open_external_url(std::string_view url, UrlOpener& opener) {
  // An unlisted address is rejected before it ever reaches the opener.
  if (!is_allowed_external_url(url)) return CommandOutcome::rejected(std::string(ADDRESS_NOT_ALLOWED));
  if (!opener.open(url)) return CommandOutcome::rejected(std::string(LINK_NOT_OPENED));
  return CommandOutcome::null();
}

}  // namespace tormelbrook
