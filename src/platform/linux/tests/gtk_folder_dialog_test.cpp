/*
 * Drives the GTK folder chooser end to end. ChooserRun starts pick_target_folder on a std::async
 * thread while the test thread turns GTK's main loop. The test finds the chooser among the
 * toplevel windows, answers it through gtk_dialog_response, and reads the FolderChoice from the
 * future. Every wait is a bounded poll of the default main context, so a chooser that never shows
 * or never answers fails the test after twenty seconds instead of hanging it. main selects the
 * in-memory GSettings backend and ends with an error when GTK finds no display.
 */
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <filesystem>
#include <future>

#include "gtk_folder_dialog.hpp"
#include "linux_services.hpp"
#include "test_support.hpp"

using namespace tormelbrook;
namespace fs = std::filesystem;

// The GTK chooser as the save sees it: the steps run on a blocking thread while this thread runs
// GTK's loop, and the test answers the dialog as a user would.
namespace {

// Non-blocking iterations let done() be polled even when no event arrives. The deadline is twenty
// seconds on the monotonic clock. The function does not say whether done() became true, so callers
// check the outcome again.
void turn_loop_until(const std::function<bool()>& done) {
  const gint64 give_up = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  while (!done() && g_get_monotonic_time() < give_up) g_main_context_iteration(nullptr, FALSE);
}

// Returns the first toplevel that is a file chooser; with shown true, only a visible one counts.
// The reference from g_list_model_get_item is dropped before returning, so the pointer is valid
// only while GTK itself still holds the window.
GtkWindow* find_chooser(bool shown) {
  GListModel* windows = gtk_window_get_toplevels();
  GtkWindow* found = nullptr;
  for (guint i = 0; i < g_list_model_get_n_items(windows) && !found; ++i) {
    auto* window = static_cast<GtkWindow*>(g_list_model_get_item(windows, i));
    if (GTK_IS_FILE_CHOOSER(window) && (!shown || gtk_widget_get_visible(GTK_WIDGET(window)))) found = window;
    g_object_unref(window);
  }
  return found;
}

GtkWindow* open_chooser() {
  GtkWindow* found = nullptr;
  turn_loop_until([&] { return (found = find_chooser(true)) != nullptr; });
  return found;
}

// Members are initialized in declaration order, so ui and main_window exist before the constructor
// hands both to the async thread. The future from std::async blocks in its destructor until that
// thread ends, even when the answer was never collected.
struct ChooserRun {
  linux_host::GlibUiThread ui;
  GtkWindow* main_window = GTK_WINDOW(gtk_window_new());
  std::future<FolderChoice> choice;

  ChooserRun() {
    gtk_window_present(main_window);
    // The dialog is created on the blocking thread, but only the loop the test turns can show and
    // answer it. The test must therefore keep iterating until the future is ready.
    choice = std::async(std::launch::async, [this] {
      linux_host::GtkFolderDialog dialog(ui);
      return pick_target_folder(dialog, OwnerWindow{main_window});
    });
  }
  ~ChooserRun() { gtk_window_destroy(main_window); }

  FolderChoice wait_for_answer() {
    // A zero wait only asks whether the result is there. If turn_loop_until gave up first, get()
    // blocks, and it rethrows anything the thread threw.
    turn_loop_until([&] { return choice.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    return choice.get();
  }

  // The answer, once the chooser is gone again while the window stays and goes on drawing.
  FolderChoice answer() {
    FolderChoice answered = wait_for_answer();
    // The chooser can still be around after the answer, so the loop turns until no chooser, shown
    // or hidden, is left among the toplevels.
    turn_loop_until([] { return find_chooser(false) == nullptr; });
    EXPECT_EQ(find_chooser(false), nullptr);
    return answered;
  }
};

void choose(GtkWindow* chooser, const fs::path& folder) {
  GFile* file = g_file_new_for_path(folder.c_str());
  gtk_file_chooser_set_file(GTK_FILE_CHOOSER(chooser), file, nullptr);
  g_object_unref(file);
  // The chooser loads the folder's parent before it can select it.
  turn_loop_until([&] {
    GFile* selected = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(chooser));
    char* path = selected ? g_file_get_path(selected) : nullptr;
    const bool there = path && folder == path;
    g_free(path);
    if (selected) g_object_unref(selected);
    return there;
  });
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
}

}  // namespace

TEST(GtkFolderDialog, ShowsTheGermanTextsModalToTheWindowAndAnswersTheChoice) {
  test_files::TemporaryFolder temp;
  const fs::path target = temp.path() / "PDF-Teile";
  fs::create_directory(target);
  ChooserRun run;

  GtkWindow* chooser = open_chooser();
  ASSERT_NE(chooser, nullptr);
  // Title, modality, parent window, folder action and accept label are all read from the live
  // chooser before it is answered.
  EXPECT_STREQ(gtk_window_get_title(chooser), "Zielordner für die PDF-Teile wählen");
  EXPECT_TRUE(gtk_window_get_modal(chooser));
  EXPECT_EQ(gtk_window_get_transient_for(chooser), run.main_window);
  EXPECT_EQ(gtk_file_chooser_get_action(GTK_FILE_CHOOSER(chooser)), GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER);
  GtkWidget* accept = gtk_dialog_get_widget_for_response(GTK_DIALOG(chooser), GTK_RESPONSE_ACCEPT);
  ASSERT_NE(accept, nullptr);
  EXPECT_STREQ(gtk_button_get_label(GTK_BUTTON(accept)), "Hier speichern");

  choose(chooser, target);
  const FolderChoice choice = run.answer();
  EXPECT_EQ(choice.kind, FolderChoice::Kind::chosen);
  EXPECT_EQ(choice.text, target.string());
}

TEST(GtkFolderDialog, CancelAnswersCancelled) {
  ChooserRun run;
  GtkWindow* chooser = open_chooser();
  ASSERT_NE(chooser, nullptr);
  gtk_dialog_response(GTK_DIALOG(chooser), GTK_RESPONSE_CANCEL);
  const FolderChoice choice = run.answer();
  EXPECT_EQ(choice.kind, FolderChoice::Kind::cancelled);
  EXPECT_EQ(choice.text, "");
}

TEST(GtkFolderDialog, APathThatIsNoTextIsRefused) {
  test_files::TemporaryFolder temp;
  // The byte \xff makes the folder name invalid UTF-8, so the answer is failed with a fixed
  // message rather than a path.
  const fs::path target = temp.path() / "Ordner\xff";
  fs::create_directory(target);
  ChooserRun run;
  GtkWindow* chooser = open_chooser();
  ASSERT_NE(chooser, nullptr);
  choose(chooser, target);
  const FolderChoice choice = run.answer();
  EXPECT_EQ(choice.kind, FolderChoice::Kind::failed);
  EXPECT_EQ(choice.text, "Der Ordnerpfad konnte nicht gelesen werden.");
}

// Last: once the main window is gone no dialog opens again in this process.
TEST(GtkFolderDialog, AGoneWindowAnswersTheOpenDialogAsCancelled) {
  ChooserRun run;
  ASSERT_NE(open_chooser(), nullptr);
  // Only wait_for_answer is used here, without answer()'s check that the chooser has gone from the
  // toplevels.
  linux_host::GtkFolderDialog::close_all();
  EXPECT_EQ(run.wait_for_answer().kind, FolderChoice::Kind::cancelled);
}

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // The memory backend keeps any settings the chooser reads or writes away from the user's real
  // settings store.
  g_setenv("GSETTINGS_BACKEND", "memory", TRUE);
  // GTK is initialized after the test flags are parsed and before any test creates a window.
  // Without a display the run ends with exit code 1.
  if (!gtk_init_check()) {
    std::fprintf(stderr, "no display: run under xvfb-run\n");
    return 1;
  }
  g_set_prgname("tormelbrook-pdf-tests");
  return RUN_ALL_TESTS();
}
