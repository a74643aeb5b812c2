#pragma once

#include <string_view>

#include "lib/startup.hpp"
#include "lib/update/update_target.hpp"

// What only a Windows build of the program uses: where WebView2 keeps its profile, and the update
// target whose releases come as NSIS setups (started with installer_command.hpp's parameters).
namespace tormelbrook {

// WebView2: LOCALAPPDATA\<identifier>\EBWebView\Default.
WebViewProfileLayout windows_webview_profile(std::string_view app_identifier);

namespace update {

// "windows-x86_64-nsis", then "windows-x86_64"; an NSIS setup.
UpdateTarget windows_update_target();

}  // namespace update

}  // namespace tormelbrook
