#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "lib/bridge_strings.hpp"
#include "lib/invocation.hpp"

// The page's way into the shell, apart from any web view: the script injected into our own pages,
// the check of each message that comes back, the long strings that travel beside a call, and what
// the window may load. A backend creates the window, injects `script()`, and hands every message
// over through a `BridgeMessage` of its engine's values.
namespace tormelbrook {

class Application;

// The name under which the page posts its messages (window.webkit.messageHandlers.<name>).
inline constexpr std::string_view BRIDGE_MESSAGE_HANDLER = "tormelbrook";

// "tormelbrook://tormelbrook.localhost/": every page and asset of our own starts so.
std::string own_origin_prefix();
bool is_own_page(std::string_view url);

// One message of the page as the backend's engine holds it, read by property name.
class BridgeMessage {
 public:
  virtual ~BridgeMessage() = default;
  virtual bool is_object() const = 0;
  // The whole string (a NUL inside included); nothing when absent or not a string.
  virtual std::optional<std::string> string(std::string_view name) const = 0;
  // The number; nothing when absent or not a number.
  virtual std::optional<double> number(std::string_view name) const = 0;
  // The string's length in UTF-16 units, found without converting it (never fewer than its UTF-8
  // bytes would be); 0 for anything that is no string.
  virtual std::size_t length(std::string_view name) const = 0;
  // True only for the boolean true.
  virtual bool flag(std::string_view name) const = 0;
};

class Bridge {
 public:
  // A fresh secret per process: only the script we inject knows it.
  static std::string new_secret();

  // `token` marks messages from the script we injected; `marker_secret` the placeholders that
  // stand for long strings in the arguments' text (a secret of its own, so that a placeholder read
  // back would tell nothing of the token).
  Bridge(std::string token, std::string marker_secret, PendingStringLimits limits);

  // Injected at document start into the top frame of our own origin only.
  std::string script() const;

  // Takes one message of the page shown at `page_url`. A refused message and a piece of a long
  // string are settled through `responder` here; a call comes back as the invocation to dispatch
  // (its calling window still to be set).
  std::optional<Invocation> receive(const BridgeMessage& message, std::string_view page_url,
                                    const std::shared_ptr<Responder>& responder);

  // `receive`, and the call dispatched to the application's commands from `window`; a name that is
  // none of them is rejected with the framework's text.
  void handle(const BridgeMessage& message, std::string_view page_url, std::shared_ptr<WebViewWindow> window,
              const std::shared_ptr<Responder>& responder, Application& app);

  // While strings wait, the backend calls this now and then: calls whose pieces stopped coming go.
  void drop_idle_strings(PendingStrings::Clock::time_point now) { pending_.drop_idle(now); }
  bool strings_waiting() const { return !pending_.empty(); }

 private:
  std::string token_;
  std::string marker_;
  PendingStrings pending_;
};

// What the window does with an address it is asked to load.
enum class NavigationVerdict {
  load,          // our own page, loaded in the window
  refuse,        // anything else stays out of the window
  refuse_and_report,  // a blob: or data: address that is no download of ours: a save waiting for it learns it failed
  open_outside,  // refused here, and opened in the user's browser: a link to the maker the user clicked
};

// `in_window` is false for a request to open a new window, which never loads here.
NavigationVerdict decide_navigation(std::string_view url, bool in_window, bool user_gesture);

// Whether the window may show what `url` answered in its main frame: only our own pages. A blob:
// address of our own is let through as a navigation only to become a download; shown (as when a
// download falls back to a plain load) it would put WebKit's own viewer in place of our page, with
// the document and its changes gone. Such a response is refused and the page told (see
// download_refused_script).
bool may_show_in_window(std::string_view url);

}  // namespace tormelbrook
