/*
 * Hosts the program on Linux as one GTK window holding one WebKit web view. run() prepares GTK,
 * builds the Application with the platform services, then creates a Host that wires the web view
 * and runs the GLib main loop until the window is destroyed. Host serves the page's assets through
 * the desktop scheme, injects the bridge script, and passes each page message to Bridge. A
 * ReplyResponder answers each message on the UI thread. MainWindow is shared with the application
 * through window_of() and drops its GTK pointers when the window is destroyed, so later calls on
 * it return false or null.
 */
#include "gtk_framework.hpp"

#include <gtk/gtk.h>
#include <jsc/jsc.h>
#include <webkit/webkit.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

#include "lib/bridge.hpp"
#include "lib/close_protocol.hpp"
#include "lib/download_names.hpp"
#include "lib/external_urls.hpp"
#include "lib/file_open_dialog.hpp"
#include "lib/product.hpp"
#include "lib/save_pdfs_to_folder.hpp"
#include "lib/unicode_text.hpp"
#include "lib/update/semantic_version.hpp"
#include "lib/update/start_confirmation.hpp"
#include "display_setup.hpp"
#include "gtk_folder_dialog.hpp"
#include "language_setup.hpp"
#include "program_starter.hpp"
#include "tooltip_guard.hpp"
#include "linux_services.hpp"

namespace tormelbrook::linux_host {

namespace {

class Host;

// The main window: a GTK window whose whole content is one web view.
class MainWindow : public WebViewWindow, public std::enable_shared_from_this<MainWindow> {
 public:
  // The window and view pointers are borrowed without references of their own; forget() clears
  // them when the window is destroyed.
  MainWindow(std::string label, GtkWindow* window, WebKitWebView* view)
      : label_(std::move(label)), window_(window), view_(view) {}
  std::string label() const override { return label_; }
  // Once forget() has run there is no window and this returns false. Otherwise the close is
  // deferred to an idle callback, so the close-request handler runs later on the main loop and not
  // inside this call. The extra reference, released by g_object_unref as the destroy notify, keeps
  // the window object alive until that idle has run.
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
    // Only the first unanswered ask sets the time, so repeated asks do not restart the clock. The
    // completion callback clears it once the page has run the script. The callback owns a heap
    // weak_ptr that it deletes itself. A window freed before the script completes is therefore
    // never touched. weak_from_this needs this object to be owned by a shared_ptr, which
    // open_main_window ensures with make_shared.
    if (script == CLOSE_REQUESTED_SCRIPT) {
      // Whether the page ran it tells whether it can still ask about the close.
      if (!close_asked_since_) close_asked_since_ = g_get_monotonic_time();
      webkit_web_view_evaluate_javascript(
          view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr, nullptr,
          [](GObject*, GAsyncResult*, gpointer data) {
            auto* self = static_cast<std::weak_ptr<MainWindow>*>(data);
            if (auto window = self->lock()) window->close_asked_since_.reset();
            delete self;
          },
          new std::weak_ptr<MainWindow>(weak_from_this()));
      return true;
    }
    // Any other script is sent without a callback, and its outcome is not looked at.
    webkit_web_view_evaluate_javascript(view_, script.data(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                        nullptr, nullptr, nullptr);
    return true;
  }
  // Our own page, its process answering, and no close question it has left unread for long; a
  // second close request past that closes even a hung page.
  bool page_can_answer() const override {
    if (!view_) return false;
    const char* page = webkit_web_view_get_uri(view_);
    if (!page || !is_own_page(page) || !webkit_web_view_get_is_web_process_responsive(view_)) return false;
    // Example: the page is asked at t=0 and has not answered. A check at 1.5 s gives 1,500,000 <
    // 2,000,000, so the page can still answer. At 2.5 s the check gives false, and the close no
    // longer waits for the page.
    return !close_asked_since_ || g_get_monotonic_time() - *close_asked_since_ < UNREAD_CLOSE_QUESTION_BOUND_US;
  }
  void* native_handle() const override { return window_; }
  WebKitWebView* view() const { return view_; }
  GtkWindow* window() const { return window_; }
  // Called from the window's destroy handler. Afterwards request_close and evaluate_script return
  // false and window_of returns null.
  void forget() { window_ = nullptr, view_ = nullptr; }

 private:
  // A page that has not run the close question within two seconds is taken for hung; a quick
  // second click on the close button still asks.
  static constexpr gint64 UNREAD_CLOSE_QUESTION_BOUND_US = 2'000'000;

  std::string label_;
  GtkWindow* window_;
  WebKitWebView* view_;
  // Empty while no close question is waiting to be run by the page; otherwise it holds the
  // monotonic time of the first unanswered ask.
  std::optional<gint64> close_asked_since_;
};

// Settles a page call through WebKit's reply, always on the UI thread.
class ReplyResponder : public Responder {
 public:
  // Takes its own references on the reply and the context; the destructor gives them back.
  ReplyResponder(WebKitScriptMessageReply* reply, JSCContext* context, UiThread& ui)
      : reply_(webkit_script_message_reply_ref(reply)), context_(JSC_CONTEXT(g_object_ref(context))), ui_(ui) {}
  // The captured copies are raw pointers, because this object is gone by the time the posted work
  // runs.
  ~ReplyResponder() override {
    // The last reference may go on a worker: hand the WebKit objects back to the UI thread.
    ui_.post([reply = reply_, context = context_] {
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }
  void resolve(std::string json_text) override { send(true, std::move(json_text)); }
  // Only the error message goes through utf8_with_replacements; resolve passes its JSON text on
  // unchanged.
  void reject(std::string message) override { send(false, utf8_with_replacements(message)); }

 private:
  // The envelope is an object, {ok, value: the result's JSON text} or {ok, error}, so that a large
  // result (the start-up files) is not copied into one more string on its way.
  void send(bool ok, std::string text) {
    // Each send takes fresh references for the posted work, so the work stays valid even if the
    // responder is destroyed before it runs. The text moves into a heap string that the GBytes
    // free function deletes.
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
      // After the reply has been returned, the local references made here are dropped, together
      // with the two taken when the work was posted.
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

// A message of the page as JavaScriptCore holds it.
class JscMessage : public BridgeMessage {
 public:
  // The value is borrowed, not referenced; the message lives only for the call to receive() that
  // builds it.
  explicit JscMessage(JSCValue* value) : value_(value) {}
  bool is_object() const override { return jsc_value_is_object(value_); }
  // A missing property, or one that is not a string, gives nullopt; numbers are not converted to
  // text.
  std::optional<std::string> string(std::string_view name) const override {
    Property property(value_, name);
    if (!property.value || !jsc_value_is_string(property.value)) return std::nullopt;
    return string_bytes(property.value);
  }
  std::optional<double> number(std::string_view name) const override {
    Property property(value_, name);
    if (!property.value || !jsc_value_is_number(property.value)) return std::nullopt;
    return jsc_value_to_double(property.value);
  }
  // Gives the string's JavaScript length property, not its byte count. A missing property, a
  // non-string or a non-numeric length gives 0, and a negative value is clamped to 0.
  std::size_t length(std::string_view name) const override {
    Property property(value_, name);
    if (!property.value || !jsc_value_is_string(property.value)) return 0;
    Property count(property.value, "length");
    if (!count.value || !jsc_value_is_number(count.value)) return 0;
    return static_cast<std::size_t>(std::max(0.0, jsc_value_to_double(count.value)));
  }
  bool flag(std::string_view name) const override {
    Property property(value_, name);
    // Only a real boolean true counts; truthy values such as 1 or "yes" give false.
    return property.value && jsc_value_is_boolean(property.value) && jsc_value_to_boolean(property.value);
  }

 private:
  // Owns the reference that jsc_value_object_get_property returns and drops it on scope exit.
  // Copying is deleted so the reference is never released twice.
  struct Property {
    Property(JSCValue* object, std::string_view name)
        : value(jsc_value_object_get_property(object, std::string(name).c_str())) {}
    ~Property() {
      if (value) g_object_unref(value);
    }
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;
    JSCValue* value;
  };
  // The whole string: as bytes, so a NUL inside ("desktop_app_info\u0000; x") does not cut it short.
  static std::string string_bytes(JSCValue* value) {
    GBytes* bytes = jsc_value_to_string_as_bytes(value);
    gsize length = 0;
    const auto* data = static_cast<const char*>(g_bytes_get_data(bytes, &length));
    // The length from GBytes, not a NUL search, decides how much text is kept; if there is no
    // data, the result is empty.
    std::string text(data ? data : "", length);
    g_bytes_unref(bytes);
    return text;
  }
  JSCValue* value_;
};

// Created with new in run() and never deleted, so the this pointer given as user data to every
// signal and callback below stays valid for the life of the process.
class Host {
 public:
  // The bridge gets two fresh secrets, and its limits on waiting strings are derived from the
  // memory available at start.
  Host(std::unique_ptr<Application> app, GlibUiThread& ui, DisplaySetup display)
      : app_(std::move(app)),
        ui_(ui),
        display_(std::move(display)),
        bridge_(Bridge::new_secret(), Bridge::new_secret(), pending_string_limits(available_memory_bytes())) {}

  // Everything here must be in place before the page loads at the end. Scheme, bridge script,
  // message handler and automation settings all apply only to a web view created after them.
  void open_main_window(const WindowDefinition& definition, GMainLoop* loop) {
    loop_ = loop;
    const char* automation = std::getenv("TORMELBROOK_AUTOMATION");
    // Automation is on only when the variable is exactly "1"; any other value, such as "true",
    // leaves it off.
    automation_ = automation && std::string_view(automation) == "1";

    // The desktop scheme is served by serve() on this context and is marked secure and
    // CORS-enabled. No destroy notify is given, since the Host is never freed.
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
    // Example: if webview_profile_folder gives no folder, data goes to the user data directory
    // plus "/" plus APP_IDENTIFIER, and the cache goes to that path plus "/cache".
    std::string data_folder = profile ? profile->string() : std::string(g_get_user_data_dir()) + "/" + std::string(APP_IDENTIFIER);
    std::string cache_folder = data_folder + "/cache";
    session_ = webkit_network_session_new(data_folder.c_str(), cache_folder.c_str());

    WebKitUserContentManager* content = webkit_user_content_manager_new();
    // The bridge script runs at document start in the top frame only, and only on URLs matching
    // the own origin prefix followed by "*". Pages from anywhere else never get it. The allow list
    // must end in nullptr.
    const std::string own_pages = own_origin_prefix() + "*";
    const char* allow[] = {own_pages.c_str(), nullptr};
    WebKitUserScript* shim = webkit_user_script_new(bridge_.script().c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                    WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
    webkit_user_content_manager_add_script(content, shim);
    webkit_user_script_unref(shim);
    const std::string handler(BRIDGE_MESSAGE_HANDLER);
    // The signal's detail is the handler name, so only messages to that handler reach receive().
    // Returning TRUE tells WebKit the reply is taken over; it is answered later through the
    // responder.
    webkit_user_content_manager_register_script_message_handler_with_reply(content, handler.c_str(), nullptr);
    g_signal_connect(content, ("script-message-with-reply-received::" + handler).c_str(),
                     G_CALLBACK(+[](WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                    gpointer data) -> gboolean {
                       static_cast<Host*>(data)->receive(message, reply);
                       return TRUE;
                     }),
                     this);

    WebKitSettings* settings = webkit_settings_new();
    // Scripts may not open windows on their own, and the inspector stays off.
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    apply_display_setup(display_, context_, settings);

    // Automation must be allowed before a web view that it controls is made.
    if (automation_) {
      webkit_web_context_set_automation_allowed(context_, TRUE);
      // Once automation starts, the session is named after the product and given the compiled
      // version when that version parses. Its create-web-view request gets the existing main view,
      // or null if there is no main window.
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

    // All properties, including whether automation controls the view, are set at construction. The
    // local references to content and settings are dropped once the view exists.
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
    // The default size is only a starting size; the size request sets the smallest size the user
    // can shrink the window to.
    gtk_window_set_default_size(window, static_cast<int>(definition.width), static_cast<int>(definition.height));
    gtk_widget_set_size_request(GTK_WIDGET(window), static_cast<int>(definition.minWidth),
                                static_cast<int>(definition.minHeight));
    gtk_window_set_resizable(window, definition.resizable);
    gtk_window_set_child(window, GTK_WIDGET(view));
    guard_tooltips(GTK_WIDGET(view));
    // Held by a shared_ptr because MainWindow relies on weak_from_this.
    main_ = std::make_shared<MainWindow>(definition.label, window, view);

    g_signal_connect(window, "close-request", G_CALLBACK(+[](GtkWindow*, gpointer data) -> gboolean {
                       auto* host = static_cast<Host*>(data);
                       WindowEvent event{WindowEvent::Kind::CloseRequested};
                       on_window_event(*host->main_, event, *host->app_);
                       // The application decides through on_window_event; a TRUE return keeps GTK
                       // from closing the window.
                       return event.close_prevented;
                     }),
                     this);
    g_signal_connect(window, "destroy", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                       auto* host = static_cast<Host*>(data);
                       // forget() comes first, so nothing reached from close_all or after the loop
                       // ends touches the destroyed widgets. Quitting the loop lets run() go on to
                       // wait for saves.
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
    g_signal_connect(view, "run-file-chooser",
                     G_CALLBACK(+[](WebKitWebView*, WebKitFileChooserRequest* request, gpointer data) -> gboolean {
                       static_cast<Host*>(data)->choose_files(request);
                       // TRUE means WebKit shows no chooser of its own; choose_files answers the
                       // request.
                       return TRUE;
                     }),
                     this);
    g_signal_connect(view, "create", G_CALLBACK(+[](WebKitWebView*, WebKitNavigationAction*, gpointer) -> GtkWidget* {
                       // A null widget refuses every request for a new web view.
                       return nullptr;  // no second window
                     }),
                     nullptr);
    // The first page shown whole is the start an update waits for before it lets the former
    // program go.
    g_signal_connect(view, "load-failed", G_CALLBACK(+[](WebKitWebView*, WebKitLoadEvent, char*, GError*, gpointer data) -> gboolean {
                       // The flag is cleared again when the next load starts. FALSE leaves the
                       // failure to WebKit's default handling.
                       static_cast<Host*>(data)->load_failed_ = true;
                       return FALSE;
                     }),
                     this);
    g_signal_connect(view, "load-changed", G_CALLBACK(+[](WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
                       auto* host = static_cast<Host*>(data);
                       if (event == WEBKIT_LOAD_STARTED) host->load_failed_ = false;
                       const char* page = webkit_web_view_get_uri(view);
                       // This holds on every finished load of an own page without a failure,
                       // reloads included, so confirm_start may be called more than once. A stored
                       // ended-page report is sent once and then cleared.
                       if (event == WEBKIT_LOAD_FINISHED && !host->load_failed_ && page && is_own_page(page)) {
                         update::confirm_start();
                         if (host->ended_page_) {
                           host->main_->evaluate_script(page_ended_script(*host->ended_page_));
                           host->ended_page_.reset();
                         }
                       }
                     }),
                     this);
    g_signal_connect(view, "web-process-terminated",
                     G_CALLBACK(+[](WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer data) {
                       // The page and its work are gone: the window stays closable, and the
                       // reloaded page is told what was lost. A page that ends again before it
                       // has loaded keeps the first report.
                       auto* host = static_cast<Host*>(data);
                       // take_ended_page runs on every termination, but only the first report is
                       // kept until a page has loaded.
                       EndedPage ended = take_ended_page(*host->app_);
                       if (!host->ended_page_) host->ended_page_ = std::move(ended);
                       webkit_web_view_reload(view);
                     }),
                     this);

    // The page always comes from the own origin prefix followed by the configured URL.
    webkit_web_view_load_uri(view, (own_origin_prefix() + definition.url).c_str());
    gtk_window_present(window);
  }

  std::shared_ptr<WebViewWindow> window_of(const std::string& label) const {
    // Null when there is no main window, when it has been forgotten, or when the label differs.
    return main_ && main_->window() && main_->label() == label ? main_ : nullptr;
  }

 private:
  void serve(WebKitURISchemeRequest* request) {
    const char* uri = webkit_uri_scheme_request_get_uri(request);
    const AssetTable& assets = *app_->config().assets;
    std::optional<ServedAsset> asset;
    // Only URIs of the own page are looked up; any other URI, or a path with no asset, fails with
    // G_IO_ERROR_NOT_FOUND.
    if (is_own_page(uri)) asset = serve_asset(assets, webkit_uri_scheme_request_get_path(request));
    if (!asset) {
      GError* error = g_error_new_literal(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
      webkit_uri_scheme_request_finish_error(request, error);
      g_error_free(error);
      return;
    }
    // The asset's bytes move to the heap without a copy; the GBytes free function deletes them
    // once the stream and response let go.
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
    // The responder is shared, so the bridge may settle the call later from another thread. A view
    // without a URI is reported as the empty page.
    auto responder = std::make_shared<ReplyResponder>(reply, jsc_value_get_context(message), ui_);
    const char* page = webkit_web_view_get_uri(main_->view());
    bridge_.handle(JscMessage(message), page ? page : "", main_, responder, *app_);
    watch_pending_strings();
  }

  // While strings wait, a timer drops those of calls whose pieces stopped coming.
  void watch_pending_strings() {
    // At most one timer exists, and it starts only while strings wait. Every 10 s it drops strings
    // whose calls stopped sending pieces. It removes itself and resets the id to 0 once none
    // remain, so a later message can start it again.
    if (pending_watch_ != 0 || !bridge_.strings_waiting()) return;
    pending_watch_ = g_timeout_add_seconds(10, [](gpointer data) -> gboolean {
      auto* host = static_cast<Host*>(data);
      host->bridge_.drop_idle_strings(PendingStrings::Clock::now());
      if (host->bridge_.strings_waiting()) return G_SOURCE_CONTINUE;
      host->pending_watch_ = 0;
      return G_SOURCE_REMOVE;
    }, this);
  }

  // The page's file inputs open GTK's chooser with the program's own words and the filter of what
  // the input accepts.
  void choose_files(WebKitFileChooserRequest* request) {
    std::vector<std::string> accepted;
    if (const gchar* const* types = webkit_file_chooser_request_get_mime_types(request)) {
      // The MIME types the file input accepts; if the input gives none, the list stays empty.
      for (; *types; ++types) accepted.emplace_back(*types);
    }
    const bool several = webkit_file_chooser_request_get_select_multiple(request);
    const OpenDialogTexts texts = open_dialog_for(accepted, several);
    // The chooser is parented to the main window when there is one, so the modal flag below
    // applies to it.
    GtkFileChooserNative* dialog =
        gtk_file_chooser_native_new(texts.title.c_str(), main_ ? main_->window() : nullptr, GTK_FILE_CHOOSER_ACTION_OPEN,
                                    texts.accept_label.c_str(), texts.cancel_label.c_str());
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    gtk_file_chooser_set_select_multiple(chooser, several);
    // A filter is made only when open_dialog_for names one; it is both added and selected, so it
    // starts active.
    if (!texts.filter_name.empty()) {
      GtkFileFilter* filter = gtk_file_filter_new();
      gtk_file_filter_set_name(filter, texts.filter_name.c_str());
      for (const std::string& type : texts.mime_types) gtk_file_filter_add_mime_type(filter, type.c_str());
      for (const std::string& suffix : texts.suffixes) gtk_file_filter_add_suffix(filter, suffix.c_str());
      gtk_file_chooser_add_filter(chooser, filter);
      gtk_file_chooser_set_filter(chooser, filter);
      g_object_unref(filter);
    }
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
    // Keeps the request alive until the response handler answers it and drops this reference.
    g_object_ref(request);
    g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkNativeDialog* dialog, int response, gpointer data) {
                       auto* request = static_cast<WebKitFileChooserRequest*>(data);
                       std::vector<std::string> paths;
                       if (response == GTK_RESPONSE_ACCEPT) {
                         GListModel* files = gtk_file_chooser_get_files(GTK_FILE_CHOOSER(dialog));
                         for (guint i = 0; i < g_list_model_get_n_items(files); ++i) {
                           auto* file = static_cast<GFile*>(g_list_model_get_item(files, i));
                           // A place without a local path cannot be read by the page.
                           if (char* path = g_file_get_path(file)) {
                             paths.emplace_back(path);
                             g_free(path);
                           }
                           g_object_unref(file);
                         }
                         g_object_unref(files);
                       }
                       // Cancel also covers an accepted choice in which no item had a local path.
                       if (paths.empty()) {
                         webkit_file_chooser_request_cancel(request);
                       } else {
                         std::vector<const char*> list;
                         for (const std::string& path : paths) list.push_back(path.c_str());
                         // WebKit expects a NULL-terminated array; the strings stay alive in paths
                         // until the call returns.
                         list.push_back(nullptr);
                         webkit_file_chooser_request_select_files(request, list.data());
                       }
                       g_object_unref(request);
                       gtk_native_dialog_destroy(dialog);
                       // Gives back the reference that gtk_file_chooser_native_new returned, after
                       // the dialog is destroyed.
                       g_object_unref(dialog);
                     }),
                     request);
    // Returns at once; the response handler above does the rest.
    gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
  }

  // Keeps the window on its own origin.
  gboolean decide(WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) {
    // Responses for subresources, and main-frame responses that may be shown, return FALSE and so
    // load normally. A main-frame response that may not be shown is ignored, and the page is told
    // through download_refused_script.
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
      const char* uri = webkit_uri_request_get_uri(webkit_response_policy_decision_get_request(response));
      if (!webkit_response_policy_decision_is_main_frame_main_resource(response) || may_show_in_window(uri ? uri : "")) {
        return FALSE;
      }
      webkit_policy_decision_ignore(decision);
      if (main_) main_->evaluate_script(download_refused_script(uri ? uri : ""));
      return TRUE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
    // The second argument is true for an ordinary navigation and false for a new-window request;
    // WebKit's user-gesture flag is passed on as it stands.
    switch (decide_navigation(uri ? uri : "", type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION,
                              webkit_navigation_action_is_user_gesture(action))) {
      case NavigationVerdict::load:
        return FALSE;
      case NavigationVerdict::open_outside:
        // No call waits for the outcome: a link that fails to open just stays closed, as in a browser.
        static_cast<void>(open_external_url(uri, *app_->platform().url_opener));
        break;
      case NavigationVerdict::refuse:
        break;
      case NavigationVerdict::refuse_and_report:
        if (main_) main_->evaluate_script(download_refused_script(uri));
        break;
    }
    // Every verdict except load ends here: the decision is ignored, and TRUE says it has been
    // made.
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }

  // The page learns how each download ended (DownloadCourse).
  struct DownloadWatch {
    // The host whose window is told the outcome.
    Host* host;
    // Tracks the chosen destination and whether the download failed, and gives the script that
    // reports its end.
    DownloadCourse course;
  };

  void take_download(WebKitDownload* download) {
    WebKitURIRequest* request = webkit_download_get_request(download);
    const char* url = request ? webkit_uri_request_get_uri(request) : nullptr;
    // The watch is attached to the download and deleted by the destroy notify when the download
    // object goes, so it lives exactly as long as the download.
    g_object_set_data_full(G_OBJECT(download), "tormelbrook-download", new DownloadWatch{this, DownloadCourse(url ? url : "")},
                           [](gpointer watch) { delete static_cast<DownloadWatch*>(watch); });
    g_signal_connect(download, "decide-destination",
                     G_CALLBACK(+[](WebKitDownload* download, const char* suggested, gpointer) -> gboolean {
                       // The destination is chosen under the downloads folder from WebKit's
                       // suggested name, or from an empty name when none is given. When no
                       // destination is found, the download is cancelled and TRUE stops WebKit
                       // from choosing one itself.
                       auto path = watch_of(download).course.destination(downloads_folder(), suggested ? suggested : "");
                       if (!path) {
                         webkit_download_cancel(download);
                         return TRUE;
                       }
                       webkit_download_set_allow_overwrite(download, TRUE);  // only our own empty placeholder
                       webkit_download_set_destination(download, path->c_str());
                       return TRUE;
                     }),
                     nullptr);
    g_signal_connect(download, "failed", G_CALLBACK(+[](WebKitDownload* download, GError*, gpointer) {
                       // Only marks the course failed; the page is told once, from the finished
                       // handler.
                       watch_of(download).course.failed();
                     }),
                     nullptr);
    // Also comes after "failed".
    g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload* download, gpointer) {
                       // The ended script reflects whether failed came first. It is sent only
                       // while a main window exists.
                       DownloadWatch& watch = watch_of(download);
                       if (watch.host->main_) watch.host->main_->evaluate_script(watch.course.ended_script());
                     }),
                     nullptr);
  }

  static DownloadWatch& watch_of(WebKitDownload* download) {
    // Every handler that calls this is connected after take_download has attached the watch.
    return *static_cast<DownloadWatch*>(g_object_get_data(G_OBJECT(download), "tormelbrook-download"));
  }

  std::unique_ptr<Application> app_;
  GlibUiThread& ui_;
  DisplaySetup display_;
  Bridge bridge_;
  bool automation_ = false;
  GMainLoop* loop_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  WebKitNetworkSession* session_ = nullptr;
  std::shared_ptr<MainWindow> main_;
  // 0 while no timer for waiting strings runs.
  guint pending_watch_ = 0;
  // Set by load-failed and cleared when a load starts, so a finished load knows whether it failed.
  bool load_failed_ = false;
  std::optional<EndedPage> ended_page_;  // to be told once the reloaded page is up
};

}  // namespace

int GtkFramework::run(ApplicationBuilder builder, CompiledAppConfig config) {
  // The window belongs to the desktop entry of the same name (X11's WM_CLASS, Wayland's app id)
  // and shows the icon installed under it.
  g_set_prgname(std::string(APP_IDENTIFIER).c_str());
  // Called before the display and GTK are set up.
  speak_german();
  DisplaySetup display = prepare_display();
  // With no display GTK cannot start, and the build error carries NO_DISPLAY_CAUSE.
  if (!gtk_init_check()) throw ApplicationBuildError(std::string(NO_DISPLAY_CAUSE));
  bind_fonts_to_interface_font(display);
  gtk_window_set_default_icon_name(std::string(APP_IDENTIFIER).c_str());
  // The start-up PDF budget is derived from the memory available now.
  builder.set_startup_pdf_budget(startup_pdf_budget(available_memory_bytes()));

  // Lives until the process ends; the process ends with _exit, so these are never destroyed.
  static GlibUiThread ui_thread;
  static XdgOpener opener;
  static LinuxProcessControl process(arguments_);
  static SpawnProgramStarter program_starter;
  // at(0) throws if the configuration lists no window; only the first one is opened.
  const WindowDefinition main_window = config.mainWindow.windows.at(0);

  Host* host = nullptr;
  PlatformServices services;
  services.ui_thread = &ui_thread;
  services.url_opener = &opener;
  services.process = &process;
  // An update replaces the program file here; there is no installer to start.
  services.program_starter = &program_starter;
  services.executable_path = own_program_file;
  // host is captured by reference; the lambda gives null until the Host is created below.
  services.webview_window = [&host](const std::string& label) { return host ? host->window_of(label) : nullptr; };
  // Each save gets a new backend tied to the same static UI thread.
  services.folder_dialog = [] { return make_folder_dialog(ui_thread); };
  std::unique_ptr<Application> app;
  // Any exception from the builder comes out as ApplicationBuildError with the same message.
  try {
    app = builder.build(std::move(config), std::move(services));
  } catch (const std::exception& e) {
    throw ApplicationBuildError(e.what());
  }

  // The loop runs until the window's destroy handler quits it.
  GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
  host = new Host(std::move(app), ui_thread, std::move(display));
  host->open_main_window(main_window, loop);
  g_main_loop_run(loop);
  // The window is gone, but a save that is still writing finishes its files first.
  wait_for_saves_in_progress(SAVES_AT_EXIT_BOUND);
  return EXIT_NORMAL;
}

}  // namespace tormelbrook::linux_host
