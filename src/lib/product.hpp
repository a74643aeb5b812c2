#pragma once

#include <string_view>

// Values the program shares with the page; the page's constants module holds the same ones.
namespace tormelbrook {

inline constexpr std::string_view PRODUCT_NAME = "Tormelbrook PDF";
inline constexpr std::string_view APP_VERSION = TORMELBROOK_VERSION;  // from package.json
inline constexpr std::string_view APP_IDENTIFIER = "de.tormelbrook.pdf";
inline constexpr std::string_view PACKAGE_NAME = "tormelbrook-pdf";
inline constexpr std::string_view MAKER_WEB_ADDRESS = "https://www.tormelbrook.example/";
inline constexpr std::string_view CONTACT_MAIL_LINK = "mailto:kontakt@tormelbrook.example";
inline constexpr std::string_view DESKTOP_SCHEME = "tormelbrook";
inline constexpr std::string_view DESKTOP_HOST = "tormelbrook.localhost";

// The address the main window opens.
std::string_view entry_page_url();

}  // namespace tormelbrook
