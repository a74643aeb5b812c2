#pragma once

#include <array>
#include <string_view>

#include "lib/command_outcome.hpp"
#include "lib/platform.hpp"

namespace tormelbrook {

inline constexpr std::array<std::string_view, 6> ALLOWED_EXTERNAL_URLS{
    "https://www.tormelbrook.example/",
    "mailto:kontakt@tormelbrook.example",
    "https://www.tormelbrook.example/impressum.html",
    "https://www.tormelbrook.example/datenschutz.html",
    "https://www.tormelbrook.example/lizenzen.html#pdf-app",
    "https://www.tormelbrook.example/datenschutz.html#pdf-app",
};

inline constexpr std::string_view ADDRESS_NOT_ALLOWED = "Diese Adresse ist nicht freigegeben.";
inline constexpr std::string_view LINK_NOT_OPENED = "Der Link konnte leider nicht im Browser geöffnet werden.";

// Exact comparison with the six entries: no trimming, case folding or prefix matching.
bool is_allowed_external_url(std::string_view text);

// Hands an allowed address to the system's opener; answers null, or rejects with one sentence.
CommandOutcome open_external_url(std::string_view url, UrlOpener& opener);

}  // namespace tormelbrook
