#pragma once

#include <string_view>

// The sentences the page shows for the two update commands. The component's own failure texts
// never reach the page.
namespace tormelbrook::update::messages {

inline constexpr std::string_view UP_TO_DATE = "Sie nutzen bereits die neueste Version.";
inline constexpr std::string_view CHECK_UNCONFIGURED = "Update-Quelle ist noch nicht eingerichtet.";
inline constexpr std::string_view CHECK_OFFLINE =
    "Update-Prüfung gerade nicht erreichbar (offline oder Update-Server noch nicht online).";

inline constexpr std::string_view INSTALL_UNCONFIGURED = "Update-Quelle ist nicht eingerichtet.";
inline constexpr std::string_view INSTALL_CHECK_FAILED = "Update konnte nicht geladen werden.";
inline constexpr std::string_view INSTALL_FAILED = "Das Update konnte nicht installiert werden.";

}  // namespace tormelbrook::update::messages
