/*
 * Drives pick_target_folder against FakeFolderDialog, which records each backend call it gets as a
 * named step and can be told to fail at any one of them. The tests fix the full order of steps on
 * success, which steps are undone after each failure, and the kind and text of the FolderChoice
 * returned. The owner window reaches the dialog only when one is given. A prepare that answers
 * ready_without_finish leaves out the closing finish.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/folder_dialog.hpp"
#include "test_support.hpp"

using namespace tormelbrook;
using fakes::FakeFolderDialog;
using Prepared = FolderDialogBackend::Prepared;
using Shown = FolderDialogBackend::Shown;

namespace {

using Steps = std::vector<std::string>;
// The order of a full run: what was acquired is released in reverse, choice before dialog, and
// finish balances prepare at the very end.
const Steps ALL_STEPS = {"prepare", "create", "options", "title", "label", "show", "choice",
                         "path", "text", "free path", "release choice", "release dialog", "finish"};

}  // namespace

TEST(PickTargetFolder, ChosenFolderWithOwner) {
  FakeFolderDialog dialog;
  int window = 0;
  // The owner's native pointer is only compared, so the address of any local object serves.
  const FolderChoice choice = pick_target_folder(dialog, OwnerWindow{&window});
  EXPECT_EQ(choice.kind, FolderChoice::Kind::chosen);
  EXPECT_EQ(choice.text, "/home/anna/Teile");
  EXPECT_EQ(dialog.steps, ALL_STEPS);
  EXPECT_EQ(dialog.title, "Zielordner für die PDF-Teile wählen");
  EXPECT_EQ(dialog.label, "Hier speichern");
  ASSERT_TRUE(dialog.owner.has_value());
  EXPECT_EQ(dialog.owner->native, &window);
}

TEST(PickTargetFolder, WithoutOwnerEverythingElseIsTheSame) {
  FakeFolderDialog dialog;
  const FolderChoice choice = pick_target_folder(dialog, std::nullopt);
  EXPECT_EQ(choice.kind, FolderChoice::Kind::chosen);
  EXPECT_FALSE(dialog.owner.has_value());
  EXPECT_EQ(dialog.steps, ALL_STEPS);
}

TEST(PickTargetFolder, EveryStepsFailureAndTheCleanUpAfterIt) {
  struct Case {
    const char* what;
    void (*arrange)(FakeFolderDialog&);
    FolderChoice::Kind kind;
    std::string sentence;
    Steps steps;
  };
  // In each failing case the steps stop where the failure happened, then release what was already
  // acquired: a failed prepare leaves nothing to finish, a failed create still finishes, and a
  // path that is no text still frees its buffer. Refused title and label are not failures.
  const std::vector<Case> cases = {
      {"cannot prepare", [](FakeFolderDialog& d) { d.prepared = Prepared::failed; },
       FolderChoice::Kind::failed, "Der Ordnerdialog konnte nicht vorbereitet werden.",
       {"prepare"}},
      {"cannot create", [](FakeFolderDialog& d) { d.creates = false; }, FolderChoice::Kind::failed,
       "Der Ordnerdialog konnte nicht geöffnet werden.", {"prepare", "create", "finish"}},
      {"options refused", [](FakeFolderDialog& d) { d.takes_options = false; }, FolderChoice::Kind::failed,
       "Der Ordnerdialog konnte nicht eingerichtet werden.",
       {"prepare", "create", "options", "release dialog", "finish"}},
      {"cannot show", [](FakeFolderDialog& d) { d.shown = Shown::failed; }, FolderChoice::Kind::failed,
       "Der Ordnerdialog konnte nicht angezeigt werden.",
       {"prepare", "create", "options", "title", "label", "show", "release dialog", "finish"}},
      {"cancelled", [](FakeFolderDialog& d) { d.shown = Shown::cancelled; }, FolderChoice::Kind::cancelled,
       "", {"prepare", "create", "options", "title", "label", "show", "release dialog", "finish"}},
      {"no choice to take", [](FakeFolderDialog& d) { d.has_choice = false; }, FolderChoice::Kind::failed,
       "Der gewählte Ordner konnte nicht übernommen werden.",
       {"prepare", "create", "options", "title", "label", "show", "choice", "release dialog",
        "finish"}},
      {"no file-system path", [](FakeFolderDialog& d) { d.has_path = false; }, FolderChoice::Kind::failed,
       "Bitte wählen Sie einen normalen Ordner auf diesem Computer.",
       {"prepare", "create", "options", "title", "label", "show", "choice", "path",
        "release choice", "release dialog", "finish"}},
      {"path is not text; its buffer is freed all the same",
       [](FakeFolderDialog& d) { d.text = std::nullopt; }, FolderChoice::Kind::failed,
       "Der Ordnerpfad konnte nicht gelesen werden.", ALL_STEPS},
      {"title and label refused: the dialog still runs",
       [](FakeFolderDialog& d) { d.takes_title = d.takes_label = false; }, FolderChoice::Kind::chosen,
       "/home/anna/Teile", ALL_STEPS},
      {"thread already set up: nothing to balance at the end",
       [](FakeFolderDialog& d) { d.prepared = Prepared::ready_without_finish; }, FolderChoice::Kind::chosen,
       "/home/anna/Teile", Steps(ALL_STEPS.begin(), ALL_STEPS.end() - 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFolderDialog dialog;
    // arrange changes a single setting of a fresh fake, so each case fails at exactly one step.
    c.arrange(dialog);
    const FolderChoice choice = pick_target_folder(dialog, std::nullopt);
    EXPECT_EQ(choice.kind, c.kind);
    EXPECT_EQ(choice.text, c.sentence);
    EXPECT_EQ(dialog.steps, c.steps);
  }
}

// Both calls run on the same fake, so their steps add up; exactly two prepares and two finishes,
// with finish last, show that each call balances its own prepare, the cancelled one too.
TEST(PickTargetFolder, TwoCallsInARowEachPrepareAndFinishOnce) {
  FakeFolderDialog dialog;
  pick_target_folder(dialog, std::nullopt);
  dialog.shown = Shown::cancelled;
  pick_target_folder(dialog, std::nullopt);
  EXPECT_EQ(std::count(dialog.steps.begin(), dialog.steps.end(), "prepare"), 2);
  EXPECT_EQ(std::count(dialog.steps.begin(), dialog.steps.end(), "finish"), 2);
  EXPECT_EQ(dialog.steps.back(), "finish");
}
