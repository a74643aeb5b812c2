#include "gtk_folder_dialog.hpp"

#include <atomic>
#include <chrono>
#include <set>
#include <type_traits>
#include <utility>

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

// A chooser shown for a window shares that window's frame clock, and its hiding leaves work for
// the clock's next frame that reaches the chooser's window: destroyed before that frame, the
// clock calls into the freed window. So a chooser goes only once its owner has drawn a frame.
struct RetiringDialog {
  GtkFileChooserNative* dialog;
  GdkFrameClock* clock;
  gulong handler;
};

void destroy_dialog(GtkFileChooserNative* dialog) {
  gtk_native_dialog_destroy(GTK_NATIVE_DIALOG(dialog));
  g_object_unref(dialog);
}

void on_owner_frame_drawn(GdkFrameClock*, gpointer data) {
  auto* retiring = static_cast<RetiringDialog*>(data);
  g_signal_handler_disconnect(retiring->clock, retiring->handler);
  g_object_unref(retiring->clock);
  destroy_dialog(retiring->dialog);
  delete retiring;
}

void destroy_after_owner_frame(GtkFileChooserNative* dialog, GtkWindow* owner) {
  GdkFrameClock* clock = owner ? gtk_widget_get_frame_clock(GTK_WIDGET(owner)) : nullptr;
  if (!clock) {
    destroy_dialog(dialog);
    return;
  }
  auto* retiring = new RetiringDialog{dialog, GDK_FRAME_CLOCK(g_object_ref(clock)), 0};
  retiring->handler = g_signal_connect(clock, "after-paint", G_CALLBACK(on_owner_frame_drawn), retiring);
  gdk_frame_clock_request_phase(clock, GDK_FRAME_CLOCK_PHASE_AFTER_PAINT);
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
      owner_ = GTK_WINDOW(g_object_ref(owner->native));
      gtk_native_dialog_set_transient_for(pending->dialog, owner_);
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
    gtk_native_dialog_hide(GTK_NATIVE_DIALOG(dialog_));
    destroy_after_owner_frame(std::exchange(dialog_, nullptr), owner_);
    g_clear_object(&owner_);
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
