#pragma once

#include <string_view>

#include "lib/bytes.hpp"
#include "lib/command_outcome.hpp"

namespace tormelbrook {

inline constexpr std::string_view PAYLOAD_INVALID = "Ungültige Dateidaten beim Speichern.";
inline constexpr std::string_view PAYLOAD_INCOMPLETE = "Unvollständige Dateidaten beim Speichern.";

// Standard Base64 with required "=" padding. TAB, LF, FF, CR and SPACE are skipped anywhere,
// padded groups may be followed by further groups, and the bits a padded group leaves over are
// not checked. A bad byte fails at once; a cut-short last group fails as incomplete.
Expected<Bytes> decode_base64_data(std::string_view text);

}  // namespace tormelbrook
