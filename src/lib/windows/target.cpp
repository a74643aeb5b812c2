/*
 * Supplies the values fixed for the Windows build: where the WebView2 profile lies below
 * LOCALAPPDATA, and the x86_64 NSIS update target.
 */
#include "lib/windows/target.hpp"

namespace tormelbrook {

WebViewProfileLayout windows_webview_profile(std::string_view app_identifier) {
  return WebViewProfileLayout{
      .bases = {{"LOCALAPPDATA", ""}},
      .below = {std::string(app_identifier), "EBWebView", "Default"},
      .stale = {"Service Worker", "Cache", "Code Cache"},
  };
}

namespace update {

UpdateTarget windows_update_target() { return {"windows", "x86_64", InstallerKind::Nsis, HandOff::WindowsInstaller}; }

}  // namespace update

}  // namespace tormelbrook
