#include "gtk_folder_dialog.hpp"

#include <atomic>
#include <chrono>
#include <set>
#include <type_traits>

#include "lib/unicode_text.hpp"

namespace tormelbrook::linux_host {
namespace {

// One show() waiting for its answer. Touched on the UI thread only, except the promise's future.
struct PendingAnswer {
  GtkNativeDialog* dialog;
  gulong handler;
  std::promise<FolderDialogBackend::Shown> answer;
};

// Set on the UI thread once the main window is gone. From then on no step touches GTK, and a step
// still waiting for the UI thread stops waiting: its work will never run.
std::atomic<bool> ui_closed{false};

std::set<PendingAnswer*>& pending_answers() {
  static std::set<PendingAnswer*> pending;
  return pending;
}

void answer(PendingAnswer* pending, FolderDialogBackend::Shown shown) {
  g_signal_handler_disconnect(pending->dialog, pending->handler);
  pending_answers().erase(pending);
  pending->answer.set_value(shown);
  delete pending;
}

void on_response(GtkNativeDialog*, int response, gpointer data) {
  answer(static_cast<PendingAnswer*>(data), response == GTK_RESPONSE_ACCEPT
                                                ? FolderDialogBackend::Shown::accepted
                                                : FolderDialogBackend::Shown::cancelled);
}

}  // namespace

template <class F>
auto GtkFolderDialog::on_ui(F work) -> decltype(work()) {
  using Result = decltype(work());
  std::promise<Result> done;
  std::future<Result> result = done.get_future();
  // Runs on the UI thread, which also sets ui_closed: so the work either ran completely before the
  // flag was set, or it never touches the references it holds.
  ui_.post([&] {
    if (ui_closed) return;
    if constexpr (std::is_void_v<Result>) {
      work();
      done.set_value();
    } else {
      done.set_value(work());
    }
  });
  while (result.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    if (ui_closed) {
      if constexpr (std::is_void_v<Result>) {
        return;
      } else {
        return Result{};
      }
    }
  }
  return result.get();
}

FolderDialogBackend::Prepared GtkFolderDialog::prepare() {
  // Waiting here for the UI thread from the UI thread itself would never end.
  if (g_main_context_is_owner(g_main_context_default())) return Prepared::failed;
  return on_ui([] { return gdk_display_get_default() != nullptr; }) ? Prepared::ready_without_finish
                                                                    : Prepared::failed;
}

bool GtkFolderDialog::create_dialog() {
  dialog_ = on_ui([] {
    return gtk_file_chooser_native_new(nullptr, nullptr, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                       nullptr, nullptr);
  });
  return dialog_ != nullptr;
}

bool GtkFolderDialog::set_folder_options() {
  // GTK 4 has no "local only" switch: a choice without a local path is refused at the path step.
  on_ui([this] {
    gtk_file_chooser_set_action(GTK_FILE_CHOOSER(dialog_), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
    gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog_), FALSE);
    gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog_), TRUE);
  });
  return true;
}

bool GtkFolderDialog::set_title(std::string_view title) {
  on_ui([&] { gtk_native_dialog_set_title(GTK_NATIVE_DIALOG(dialog_), std::string(title).c_str()); });
  return true;
}

bool GtkFolderDialog::set_accept_label(std::string_view label) {
  on_ui([&] { gtk_file_chooser_native_set_accept_label(dialog_, std::string(label).c_str()); });
  return true;
}

FolderDialogBackend::Shown GtkFolderDialog::show(std::optional<OwnerWindow> owner) {
  std::future<Shown> shown = on_ui([&] {
    auto* pending = new PendingAnswer{GTK_NATIVE_DIALOG(dialog_), 0, {}};
    std::future<Shown> future = pending->answer.get_future();
    if (owner && owner->native && GTK_IS_WINDOW(owner->native)) {
      gtk_native_dialog_set_transient_for(pending->dialog, GTK_WINDOW(owner->native));
    }
    pending->handler = g_signal_connect(pending->dialog, "response", G_CALLBACK(on_response), pending);
    pending_answers().insert(pending);
    gtk_native_dialog_show(pending->dialog);
    return future;
  });
  return shown.valid() ? shown.get() : Shown::cancelled;
}

bool GtkFolderDialog::take_choice() {
  choice_ = on_ui([this] { return gtk_file_chooser_get_file(GTK_FILE_CHOOSER(dialog_)); });
  return choice_ != nullptr;
}

bool GtkFolderDialog::take_file_system_path() {
  // A place without a local path (a network location GIO reaches by itself) gives nothing.
  path_ = g_file_get_path(choice_);
  return path_ != nullptr;
}

std::optional<std::string> GtkFolderDialog::path_as_text() {
  // Linux paths are bytes; the page and the answer need text.
  if (!is_valid_utf8(path_)) return std::nullopt;
  return std::string(path_);
}

void GtkFolderDialog::free_path() {
  g_free(path_);
  path_ = nullptr;
}

void GtkFolderDialog::release_choice() {
  g_clear_object(&choice_);
}

void GtkFolderDialog::release_dialog() {
  on_ui([this] {
    gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog_));
    g_clear_object(&dialog_);
  });
}

void GtkFolderDialog::close_all() {
  ui_closed = true;
  const std::set<PendingAnswer*> open = pending_answers();
  for (PendingAnswer* pending : open) {
    gtk_native_dialog_hide(pending->dialog);
    answer(pending, Shown::cancelled);
  }
}

}  // namespace tormelbrook::linux_host
