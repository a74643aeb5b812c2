#include "gtk_framework.hpp"

#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit/webkit.h>

#include <array>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <random>
#include <vector>

#include "lib/close_protocol.hpp"
#include "lib/dispatcher.hpp"
#include "lib/download_names.hpp"
#include "lib/external_urls.hpp"
#include "lib/product.hpp"
#include "lib/save_pdfs_to_folder.hpp"
#include "lib/unicode_text.hpp"
#include "lib/update/semantic_version.hpp"
#include "display_setup.hpp"
#include "gtk_folder_dialog.hpp"
#include "program_starter.hpp"
#include "linux_services.hpp"

namespace tormelbrook::linux_host {

namespace {

constexpr const char* MESSAGE_HANDLER = "tormelbrook";

std::string origin_prefix() { return std::string(DESKTOP_SCHEME) + "://" + std::string(DESKTOP_HOST) + "/"; }

bool starts_with(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// A fresh secret per process: only the script we inject knows it, so a message without it came
// from a frame we did not inject into (another origin, a subframe) and is refused.
std::string bridge_token() {
  std::random_device random;
  std::string token;
  static constexpr char HEX[] = "0123456789abcdef";
  for (int i = 0; i < 32; ++i) token += HEX[random() % 16];
  return token;
}

// Strings at least this long travel beside the arguments' JSON text, each in a message of its own
// (the Base64 texts of the files to save): one message of a hundred megabytes costs several times
// what the same bytes cost in pieces, and the shell reads them without parsing them as JSON.
constexpr int ASIDE_STRING_LENGTH = 65536;

// Injected at document start into the top frame of our own origin only. The shell answers with
// an envelope so that a failure rejects with a plain string, never an Error object. Raw bytes are
// not carried: no command reads them, and the shell only needs to know that they came.
std::string shim_source(const std::string& token) {
  return R"JS((() => {
  'use strict';
  const handler = window.webkit.messageHandlers.)JS" + std::string(MESSAGE_HANDLER) + R"JS(;
  const post = handler.postMessage.bind(handler);
  const stringify = JSON.stringify;
  const parse = JSON.parse;
  const isView = ArrayBuffer.isView;
  const isWellFormed = String.prototype.isWellFormed;
  const push = Array.prototype.push;
  const token = ')JS" + token + R"JS(';
  const marker = token + ':';
  let calls = Math.floor(Math.random() * 1e9);
  async function invoke(command, args) {
    const call = ++calls;
    let message;
    const aside = [];
    try {
      if (args instanceof ArrayBuffer || isView(args)) {
        message = { token, call, command: String(command), rawBytes: true };
      } else {
        const text = stringify(args === undefined ? {} : args, (key, value) => {
          if (typeof value !== 'string' || value.length < )JS" + std::to_string(ASIDE_STRING_LENGTH) + R"JS( ||
              typeof isWellFormed !== 'function' || !isWellFormed.call(value)) return value;
          push.call(aside, value);
          return marker + (aside.length - 1);
        });
        message = { token, call, command: String(command), args: text === undefined ? 'null' : text, aside: aside.length };
      }
    } catch (error) {
      throw String(error && error.message ? error.message : error);
    }
    let envelope;
    try {
      // All in one turn, so that no other call's messages come in between.
      for (const value of aside) post({ token, call, aside: value }).catch(() => {});
      envelope = await post(message);
      if (envelope.ok) return parse(envelope.value);
    } catch (error) {
      throw String(error && error.message ? error.message : error);
    }
    throw String(envelope.error);
  }
  Object.defineProperty(window, 'tormelbrookShell', {
    value: Object.freeze({ invoke }),
    writable: false,
    configurable: false,
    enumerable: true,
  });
})();)JS";
}

class Host;

// The main window: a GTK window whose whole content is one web view.
class MainWindow : public WebViewWindow {
 public:
  MainWindow(std::string label, GtkWindow* window, WebKitWebView* view)
      : label_(std::move(label)), window_(window), view_(view) {}
  std::string label() const override { return label_; }
  bool request_close() override {
    if (!window_) return false;
    g_idle_add_full(
        G_PRIORITY_DEFAULT,
        [](gpointer data) -> gboolean {
          gtk_window_close(GTK_WINDOW(data));
          return G_SOURCE_REMOVE;
        },
        g_object_ref(window_), g_object_unref);
    return true;
  }
  bool evaluate_script(std::string_view script) override {
    if (!view_) return false;
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return true;
  }
  void* native_handle() const override { return window_; }
  WebKitWebView* view() const { return view_; }
  GtkWindow* window() const { return window_; }
  void forget() { window_ = nullptr, view_ = nullptr; }

 private:
  std::string label_;
  GtkWindow* window_;
  WebKitWebView* view_;
};

// Settles a page call through WebKit's reply, always on the UI thread.
class ReplyResponder : public Responder {
 public:
  ReplyResponder(WebKitScriptMessageReply* reply, JSCContext* context, UiThread& ui)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))), ui_(ui) {}
  ~ReplyResponder() override {
    // The last reference may go on a worker: hand the WebKit objects back to the UI thread.
    ui_.post([reply = reply_, context = context_] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
  void resolve(std::string json_text) override { send(true, std::move(json_text)); }
  void reject(std::string message) override { send(false, utf8_with_replacements(message)); }

 private:
  // The envelope is an object, {ok, value: the result's JSON text} or {ok, error}, so that a large
  // result (the start-up files) is not copied into one more string on its way.
  void send(bool ok, std::string text) {
    ui_.post([reply = webkit_script_message_reply_ref(reply_), context = JSC_CONTEXT(g_object_ref(context_)), ok,
              owned = new std::string(std::move(text))] {
      // JSC takes its own copy; the text goes as soon as it has.
      GBytes* bytes = g_bytes_new_with_free_func(owned->data(), owned->size(),
                                                 [](gpointer text) { delete static_cast<std::string*>(text); }, owned);
      JSCValue* text_value = jsc_value_new_string_from_bytes(context, bytes);
      g_bytes_unref(bytes);
      JSCValue* flag = jsc_value_new_boolean(context, ok);
      JSCValue* envelope = jsc_value_new_object(context, nullptr, nullptr);
      jsc_value_object_set_property(envelope, "ok", flag);
      jsc_value_object_set_property(envelope, ok ? "value" : "error", text_value);
      webkit_script_message_reply_return_value(reply, envelope);
      g_object_unref(envelope);
      g_object_unref(flag);
      g_object_unref(text_value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  UiThread& ui_;
};

// The whole string: as bytes, so a NUL inside ("desktop_app_info\u0000; x") does not cut it short.
std::string string_bytes(JSCValue* value) {
  GBytes* bytes = jsc_value_to_string_as_bytes(value);
  gsize length = 0;
  const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &length));
  std::string text(data ? data : "", length);
  g_bytes_unref(bytes);
  return text;
}

std::string string_property(JSCValue* object, const char* name, bool* present) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  std::string text;
  *present = value && jsc_value_is_string(value);
  if (*present) text = string_bytes(value);
  if (value) g_object_unref(value);
  return text;
}

double number_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  const double number = value && jsc_value_is_number(value) ? jsc_value_to_double(value) : -1;
  if (value) g_object_unref(value);
  return number;
}

// The length of a string in UTF-16 units, never fewer than its UTF-8 bytes.
std::size_t string_length(JSCValue* value) {
  std::size_t length = 0;
  JSCValue* count = jsc_value_object_get_property(value, "length");
  if (count && jsc_value_is_number(count)) length = static_cast<std::size_t>(std::max(0.0, jsc_value_to_double(count)));
  if (count) g_object_unref(count);
  return length;
}

// The length of the string under `name`, found without converting it; 0 for anything else.
std::size_t length_property(JSCValue* object, const char* name) {
  JSCValue* value = jsc_value_object_get_property(object, name);
  const std::size_t length = value && jsc_value_is_string(value) ? string_length(value) : 0;
  if (value) g_object_unref(value);
  return length;
}

// The long strings of one call, read as each arrives (while the next is still on its way) and held
// until the call's own message comes.
struct AsideStrings {
  double call = -1;
  std::vector<std::string> strings;
  std::size_t length = 0;

  void clear() {
    std::vector<std::string>().swap(strings);
    length = 0;
  }
};

class Host {
 public:
  Host(std::unique_ptr<Application> app, GlibUiThread& ui, DisplaySetup display)
      : app_(std::move(app)), ui_(ui), display_(std::move(display)), token_(bridge_token()) {}

  void open_main_window(const WindowDefinition& definition, GMainLoop* loop) {
    loop_ = loop;
    const char* automation = std::getenv("TORMELBROOK_AUTOMATION");
    automation_ = automation && std::string_view(automation) == "1";

    context_ = webkit_web_context_new();
    webkit_web_context_register_uri_scheme(
        context_, std::string(DESKTOP_SCHEME).c_str(),
        [](WebKitURISchemeRequest* request, gpointer data) { static_cast<Host*>(data)->serve(request); }, this,
        nullptr);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(DESKTOP_SCHEME).c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, std::string(DESKTOP_SCHEME).c_str());

    ProcessEnvironment environment;
    auto profile = webview_profile_folder(environment, linux_webview_profile(APP_IDENTIFIER));
    std::string data_folder = profile ? profile->string() : std::string(g_get_user_data_dir()) + "/" + std::string(APP_IDENTIFIER);
    std::string cache_folder = data_folder + "/cache";
    session_ = webkit_network_session_new(data_folder.c_str(), cache_folder.c_str());

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const std::string own_pages = origin_prefix() + "*";
    const char* allow[] = {own_pages.c_str(), nullptr};
    WebKitUserScript* shim = webkit_user_script_new(shim_source(token_).c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, shim);
    webkit_user_script_unref(shim);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, MESSAGE_HANDLER, nullptr);
    g_signal_connect(content, (std::string("script-message-with-reply-received::") + MESSAGE_HANDLER).c_str(),
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer data) -> gboolean {
                       static_cast<Host*>(data)->receive(message, reply);
                       return TRUE;
                     }),
                     this);

    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    apply_display_setup(display_, context_, settings);

    // Automation must be allowed before a web view that it controls is made.
    if (automation_) {
      webkit_web_context_set_automation_allowed(context_, TRUE);
      g_signal_connect(context_, "automation-started",
                       G_CALLBACK(+[](WebKitWebContext*, WebKitAutomationSession* session, gpointer data) {
                         WebKitApplicationInfo* info = webkit_application_info_new();
                         webkit_application_info_set_name(info, std::string(PRODUCT_NAME).c_str());
                         if (auto version = update::parse_semantic_version(compiled_program_version())) {
                           webkit_application_info_set_version(info, version->major, version->minor, version->patch);
                         }
                         webkit_automation_session_set_application_info(session, info);
                         webkit_application_info_unref(info);
                         g_signal_connect(session, "create-web-view",
                                          G_CALLBACK(+[](WebKitAutomationSession*, gpointer data) -> WebKitWebView* {
                                            return static_cast<Host*>(data)->main_ ? static_cast<Host*>(data)->main_->view() : nullptr;
                                          }),
                                          data);
                       }),
                       this);
    }

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "network-session",
                                              session_, "user-content-manager", content, "settings", settings,
                                              "is-controlled-by-automation", automation_, nullptr));
    g_object_unref(content);
    g_object_unref(settings);
    // Under automation WebKit may give the view a session of its own: guard the one it uses.
    g_signal_connect(webkit_web_view_get_network_session(view), "download-started",
                     G_CALLBACK(+[](WebKitNetworkSession*, WebKitDownload* download, gpointer data) {
                       static_cast<Host*>(data)->take_download(download);
                     }),
                     this);

    GtkWindow* window = GTK_WINDOW(gtk_window_new());
    gtk_window_set_title(window, definition.title.c_str());
    gtk_window_set_default_size(window, static_cast<int>(definition.width), static_cast<int>(definition.height));
    gtk_widget_set_size_request(GTK_WIDGET(window), static_cast<int>(definition.minWidth),
                                static_cast<int>(definition.minHeight));
    gtk_window_set_resizable(window, definition.resizable);
    gtk_window_set_child(window, GTK_WIDGET(view));
    main_ = std::make_shared<MainWindow>(definition.label, window, view);

    g_signal_connect(window, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer data) -> gboolean {
                       auto* host = static_cast<Host*>(data);
                       WindowEvent event{WindowEvent::Kind::CloseRequested};
                       on_window_event(*host->main_, event, *host->app_);
                       return event.close_prevented;
                     }),
                     this);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       auto* host = static_cast<Host*>(data);
                       host->main_->forget();
                       // A save waiting for its folder dialog answers now instead of never.
                       GtkFolderDialog::close_all();
                       g_main_loop_quit(host->loop_);
                     }),
                     this);
    g_signal_connect(view, "decide-policy", G_CALLBACK(+[](WebKitWebView*, WebKitPolicyDecision* decision,
                                                             WebKitPolicyDecisionType type, gpointer data) -> gboolean {
                       return static_cast<Host*>(data)->decide(decision, type);
                     }),
                     this);
    g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                       return nullptr;  // no second window
                     }),
                     nullptr);
    g_signal_connect(view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
                       // The page that held unsaved work is gone; keep the window closable.
                       static_cast<Host*>(data)->app_->set_unsaved_changes(false);
                       webkit_web_view_reload(view);
                     }),
                     this);

    webkit_web_view_load_uri(view, (origin_prefix() + definition.url).c_str());
    gtk_window_present(window);
  }

  std::shared_ptr<WebViewWindow> window_of(const std::string& label) const {
    return main_ && main_->window() && main_->label() == label ? main_ : nullptr;
  }

 private:
  void serve(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const AssetTable& assets = *app_->config().assets;
    std::optional<ServedAsset> asset;
    if (starts_with(uri, origin_prefix())) asset = serve_asset(assets, webkit_uri_scheme_request_get_path(request));
    if (!asset) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    auto* bytes = new std::vector<std::uint8_t>(std::move(asset->bytes));
    GBytes* data = g_bytes_new_with_free_func(bytes->data(), bytes->size(),
                                              [](gpointer owned) { delete static_cast<std::vector<std::uint8_t>*>(owned); },
                                              bytes);
    GInputStream* stream = g_memory_input_stream_new_from_bytes(data);
    WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(data)));
    webkit_uri_scheme_response_set_content_type(response, asset->content_type.c_str());
    webkit_uri_scheme_response_set_status(response, 200, nullptr);
    webkit_uri_scheme_request_finish_with_response(request, response);
    g_object_unref(response);
    g_object_unref(stream);
    g_bytes_unref(data);
  }

  void receive(JSCValue* message, WebKitScriptMessageReply* reply) {
    auto responder = std::make_shared<ReplyResponder>(reply, jsc_value_get_context(message), ui_);
    const char* page = webkit_web_view_get_uri(main_->view());
    bool has_token = false;
    bool has_command = false;
    bool has_args = false;
    if (!jsc_value_is_object(message) || !page || !starts_with(page, origin_prefix()) ||
        string_property(message, "token", &has_token) != token_ || !has_token) {
      responder->settle(CommandOutcome::rejected("the caller may not reach the shell"));
      return;
    }
    const double call = number_property(message, "call");
    if (call != aside_.call) aside_.clear(), aside_.call = call;
    if (JSCValue* string = jsc_value_object_get_property(message, "aside"); string && jsc_value_is_string(string)) {
      aside_.strings.push_back(string_bytes(string));
      aside_.length += aside_.strings.back().size();
      g_object_unref(string);
      responder->settle(CommandOutcome::null());
      return;
    } else if (string) {
      g_object_unref(string);
    }
    Invocation invocation;
    invocation.command = string_property(message, "command", &has_command);
    // Arguments that the command would refuse for their size are not even converted here.
    const std::optional<std::size_t> limit = argument_bytes_limit(invocation.command);
    const std::size_t length = length_property(message, "args") + aside_.length;
    const double aside_count = number_property(message, "aside");
    std::string args;
    if (limit && length > *limit) {
      invocation.arguments = CommandArguments::oversized(length);
    } else if (args = string_property(message, "args", &has_args); has_args) {
      // A string that went astray leaves a placeholder that reads as a short text: refuse the
      // call rather than let it read so.
      if (aside_count != static_cast<double>(aside_.strings.size())) {
        aside_.clear();
        responder->settle(CommandOutcome::rejected("invalid args: the arguments of command " + invocation.command +
                                                   " arrived incomplete"));
        return;
      }
      invocation.arguments = CommandArguments::json(std::move(args), std::move(aside_.strings), token_ + ":");
    } else {
      invocation.arguments = CommandArguments::raw_bytes();
    }
    aside_.clear();
    invocation.calling_window = main_;
    invocation.responder = responder;
    std::string name = invocation.command;
    if (!dispatch_command(std::move(invocation), *app_)) {
      responder->settle(CommandOutcome::rejected(command_not_found_text(name)));
    }
  }

  // Keeps the window on its own origin. Blob addresses of our origin carry downloads.
  gboolean decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) return FALSE;
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    std::string uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    bool own = starts_with(uri, origin_prefix()) || starts_with(uri, "blob:" + origin_prefix()) ||
               uri == "about:blank" || uri == "about:srcdoc";
    if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && own) return FALSE;
    // A link to the maker that the page did not hand over itself still opens outside.
    if (is_allowed_external_url(uri) && webkit_navigation_action_is_user_gesture(action)) {
      // No call waits for the outcome: a link that fails to open just stays closed, as in a browser.
      static_cast<void>(open_external_url(uri, *app_->platform().url_opener));
    }
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // A download never replaces a file: it goes to a free name in the downloads folder.
  void take_download(WebKitDownload* download) {
    g_signal_connect(download, "decide-destination",
                     G_CALLBACK(+[](WebKitDownload* download, const char* suggested, gpointer) -> gboolean {
                       auto path = reserve_free_file(downloads_folder(), download_file_name(suggested ? suggested : ""));
                       if (!path) {
                         webkit_download_cancel(download);
                         return TRUE;
                       }
                       webkit_download_set_allow_overwrite(download, TRUE);  // only our own empty placeholder
                       webkit_download_set_destination(download, path->c_str());
                       return TRUE;
                     }),
                     nullptr);
  }

  std::unique_ptr<Application> app_;
  GlibUiThread& ui_;
  DisplaySetup display_;
  std::string token_;
  bool automation_ = false;
  GMainLoop* loop_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitNetworkSession* session_ = nullptr;
  std::shared_ptr<MainWindow> main_;
  AsideStrings aside_;
};

}  // namespace

int GtkFramework::run(ApplicationBuilder builder, CompiledAppConfig config) {
  // The window belongs to the desktop entry of the same name (X11's WM_CLASS, Wayland's app id)
  // and shows the icon installed under it.
  g_set_prgname(std::string(APP_IDENTIFIER).c_str());
  DisplaySetup display = prepare_display();
  if (!gtk_init_check()) throw ApplicationBuildError("no display to show the window on");
  bind_fonts_to_interface_font(display);
  gtk_window_set_default_icon_name(std::string(APP_IDENTIFIER).c_str());
  builder.set_startup_pdf_budget(startup_pdf_budget(available_memory_bytes()));

  // Lives until the process ends; the process ends with _exit, so these are never destroyed.
  static GlibUiThread ui_thread;
  static XdgOpener opener;
  static LinuxProcessControl process(arguments_);
  static SpawnProgramStarter program_starter;
  const WindowDefinition main_window = config.mainWindow.windows.at(0);

  Host* host = nullptr;
  PlatformServices services;
  services.ui_thread = &ui_thread;
  services.url_opener = &opener;
  services.process = &process;
  // An update replaces the program file here; there is no installer to start.
  services.program_starter = &program_starter;
  services.executable_path = []() -> std::optional<std::filesystem::path> {
    std::error_code error;
    auto path = std::filesystem::read_symlink("/proc/self/exe", error);
    // A program file removed or replaced since the start has no path of its own any more.
    if (error || path.string().ends_with(" (deleted)")) return std::nullopt;
    return path;
  };
  services.webview_window = [&host](const std::string& label) { return host ? host->window_of(label) : nullptr; };
  services.folder_dialog = [] { return make_folder_dialog(ui_thread); };
  std::unique_ptr<Application> app;
  try {
    app = builder.build(std::move(config), std::move(services));
  } catch (const std::exception& e) {
    throw ApplicationBuildError(e.what());
  }

  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  host = new Host(std::move(app), ui_thread, std::move(display));
  host->open_main_window(main_window, loop);
  g_main_loop_run(loop);
  // The window is gone, but a save that is still writing finishes its files first.
  wait_for_saves_in_progress(SAVES_AT_EXIT_BOUND);
  return EXIT_NORMAL;
}

}  // namespace tormelbrook::linux_host
