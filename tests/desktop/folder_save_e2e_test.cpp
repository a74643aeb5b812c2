/*
 * Tests saving PDFs into a folder through the running program. Each test makes its own target
 * folder and starts the program with environment variables that answer the folder dialog and log
 * it. It then calls save_pdfs_to_folder with a JSON list of files whose bytes are Base64, and
 * checks both sides: the resolved value or rejection sentence, and the names and bytes found on
 * disk. The dialog log shows how many dialogs appeared and with which texts.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "desktop_program.hpp"
#include "lib/base64_encoding.hpp"

using namespace tormelbrook::e2e;
namespace fs = std::filesystem;

// Saving PDFs into a folder through the real program. Its end-to-end build answers the folder
// dialog from the environment (tests/desktop/test_folder_choice.cpp).
namespace {

// A folder to save into, "PDF-Teile", inside a folder of the test's own.
struct TargetFolders {
  // Members initialise in declaration order, so root_folder must stay first: root and target are
  // built from its path.
  TemporaryFolder root_folder;
  fs::path root = root_folder.path();
  fs::path target = root / "PDF-Teile";
  // The folder must exist before the program starts, because the dialog's answer names it.
  TargetFolders() { fs::create_directory(target); }
};

std::string base64(const std::string& bytes) {
  // The size is passed explicitly, since pdf_bytes holds zero bytes that would end a C string.
  return tormelbrook::encode_base64_data({reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}

// Bytes as a PDF has them, binary ones included.
std::string pdf_bytes(int number) {
  // The length 3 is needed, because a literal starting with \x00 would otherwise give an empty
  // string.
  return "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n" + std::string("\x00\xff\x80", 3) + "Teil " + std::to_string(number) +
         "\n%%EOF\n";
}

// Builds {"files":[{"name":…,"bytesBase64":…},…]}; other tests also send files as two-element
// arrays.
std::string files_argument(const std::vector<std::pair<std::string, std::string>>& files) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [name, base64_text] : files) list.push_back({{"name", name}, {"bytesBase64", base64_text}});
  return nlohmann::json{{"files", list}}.dump();
}

// Both keys overwrite any of the same name in more, so every program built this way gets the
// answer and the log.
ProgramOptions choosing(const TargetFolders& folders, std::map<std::string, std::string> more = {}) {
  more["TORMELBROOK_TEST_FOLDER_CHOICE"] = folders.target.string();
  more["TORMELBROOK_TEST_FOLDER_CHOICE_LOG"] = (folders.root / "dialogs.log").string();
  return {.environment = more};
}

}  // namespace

TEST(FolderSave, WritesThePagesFilesBesideAnExistingOneWithoutTouchingIt) {
  TargetFolders folders;
  // This existing file forces the second save onto a free name, "Teil 2 (2).pdf".
  std::ofstream(folders.target / "Teil 2.pdf", std::ios::binary) << "schon da";
  DesktopProgram program(choosing(folders));

  InvokeResult saved = program.invoke(
      "save_pdfs_to_folder",
      files_argument({{"Teil 1.pdf", base64(pdf_bytes(1))}, {"Teil 2.pdf", base64(pdf_bytes(2))},
                      {"Teil 3.pdf", base64(pdf_bytes(3))}}));

  ASSERT_TRUE(saved.resolved) << saved.rejection;
  EXPECT_EQ(saved.value_json, R"({"savedCount":3,"folderName":"PDF-Teile"})");
  EXPECT_EQ(read_file(folders.target / "Teil 1.pdf"), pdf_bytes(1));
  EXPECT_EQ(read_file(folders.target / "Teil 2 (2).pdf"), pdf_bytes(2));
  EXPECT_EQ(read_file(folders.target / "Teil 3.pdf"), pdf_bytes(3));
  EXPECT_EQ(read_file(folders.target / "Teil 2.pdf"), "schon da");
  // Four entries means the three new files plus the untouched old one.
  EXPECT_EQ(std::distance(fs::directory_iterator(folders.target), fs::directory_iterator()), 4);
  // One dialog, with our texts, owned by the main window.
  EXPECT_EQ(read_file(folders.root / "dialogs.log"), "Zielordner für die PDF-Teile wählen|Hier speichern|owner\n");
}

// Long strings travel beside the arguments' JSON text, each in a message of its own; short ones,
// and long ones that are no well-formed text, inside it. Every way arrives whole and in order.
TEST(FolderSave, LargeFilesAndLongNamesArriveWholeWhicheverWayTheyTravel) {
  TargetFolders folders;
  DesktopProgram program(choosing(folders));
  // 3 << 20 gives a file of 3 MiB. The fill below makes its bytes vary across the whole range
  // rather than repeat.
  std::string large(3 << 20, '\0');
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>((i * 2654435761u) >> 13);
  const std::string long_name = "Bericht \\ud83d " + std::string(70000, 'x') + ".pdf";
  // One call mixes the object form, the array form and a long name, so each way of travelling is
  // used.
  InvokeResult saved = program.invoke(
      "save_pdfs_to_folder", R"({"files":[{"name":"Groß.pdf","bytesBase64":")" + base64(large) + R"("},)" +
                                 R"(["klein.pdf",")" + base64(pdf_bytes(1)) + R"("],)" +
                                 R"({"name":")" + long_name + R"(","bytesBase64":")" + base64(pdf_bytes(2)) + R"("}]})");
  ASSERT_TRUE(saved.resolved) << saved.rejection;
  EXPECT_EQ(saved.value_json, R"({"savedCount":3,"folderName":"PDF-Teile"})");
  EXPECT_EQ(read_file(folders.target / "Groß.pdf"), large);
  EXPECT_EQ(read_file(folders.target / "klein.pdf"), pdf_bytes(1));
  int long_names = 0;
  for (const auto& entry : fs::directory_iterator(folders.target)) {
    const std::string name = entry.path().filename().string();
    // The lone surrogate arrives as U+FFFD, and only one file with this start may exist.
    if (name.starts_with("Bericht \uFFFD xxx")) {
      ++long_names;
      EXPECT_EQ(read_file(entry.path()), pdf_bytes(2));
    }
  }
  EXPECT_EQ(long_names, 1);

  // A long Base64 text that is broken fails at its turn, after the files before it.
  InvokeResult broken = program.invoke(
      "save_pdfs_to_folder", R"({"files":[["erst.pdf",")" + base64(pdf_bytes(3)) + R"("],["kaputt.pdf",")" +
                                 base64(large) + "-" + R"("]]})");
  EXPECT_FALSE(broken.resolved);
  EXPECT_EQ(broken.rejection, "Gespeichert: „erst.pdf“. Nicht gespeichert: „kaputt.pdf“. Ungültige Dateidaten beim Speichern.");
  EXPECT_EQ(read_file(folders.target / "erst.pdf"), pdf_bytes(3));
  EXPECT_FALSE(fs::exists(folders.target / "kaputt.pdf"));
}

TEST(FolderSave, NamesCutInAnEmojiOrStartingWithDotsAreSavedVisibly) {
  TargetFolders folders;
  DesktopProgram program(choosing(folders));
  // The page's text holds a lone surrogate: the rest of an emoji cut in half.
  InvokeResult saved = program.invoke(
      "save_pdfs_to_folder", R"({"files":[{"name":"Rechnung \ud83d.pdf","bytesBase64":")" + base64(pdf_bytes(1)) +
                                 R"("},{"name":" . . . Mahnung.pdf","bytesBase64":")" + base64(pdf_bytes(2)) + R"("}]})");
  ASSERT_TRUE(saved.resolved) << saved.rejection;
  EXPECT_EQ(saved.value_json, R"({"savedCount":2,"folderName":"PDF-Teile"})");
  EXPECT_EQ(read_file(folders.target / "Rechnung \uFFFD.pdf"), pdf_bytes(1));
  EXPECT_EQ(read_file(folders.target / "Mahnung.pdf"), pdf_bytes(2));
}

TEST(FolderSave, CancelAndEmptyListAnswerNullAndWriteNothing) {
  TargetFolders folders;
  // Without a folder choice, the dialog is only logged and counts as cancelled.
  DesktopProgram program({.environment = {{"TORMELBROOK_TEST_FOLDER_CHOICE_LOG", (folders.root / "dialogs.log").string()}}});

  InvokeResult cancelled = program.invoke("save_pdfs_to_folder", files_argument({{"a.pdf", base64("a")}}));
  ASSERT_TRUE(cancelled.resolved) << cancelled.rejection;
  EXPECT_EQ(cancelled.value_json, "null");
  InvokeResult empty = program.invoke("save_pdfs_to_folder", R"({"files":[]})");
  ASSERT_TRUE(empty.resolved) << empty.rejection;
  EXPECT_EQ(empty.value_json, "null");

  EXPECT_TRUE(fs::is_empty(folders.target));
  // The log has exactly one line: the cancelled call showed a dialog, and the empty list showed
  // none.
  EXPECT_EQ(read_file(folders.root / "dialogs.log").size(), std::string("Zielordner für die PDF-Teile wählen|Hier speichern|owner\n").size())
      << "the empty list shows no dialog";
}

TEST(FolderSave, AFailureRejectsWithThePlainSentenceAndKeepsWhatWasWritten) {
  TargetFolders folders;
  DesktopProgram program(choosing(folders));

  InvokeResult failed = program.invoke(
      "save_pdfs_to_folder",
      files_argument({{"eins", base64("1")}, {"zwei", base64("2")}, {"drei", "AB-C"}, {"vier", base64("4")}}));

  EXPECT_FALSE(failed.resolved);
  EXPECT_EQ(failed.rejection_type, "string");
  EXPECT_EQ(failed.rejection, "Gespeichert: „eins.pdf“, „zwei.pdf“. Nicht gespeichert: „drei.pdf“, „vier.pdf“. "
                              "Ungültige Dateidaten beim Speichern.");
  EXPECT_EQ(read_file(folders.target / "eins.pdf"), "1");
  EXPECT_EQ(read_file(folders.target / "zwei.pdf"), "2");
  EXPECT_FALSE(fs::exists(folders.target / "vier.pdf"));

  // A one-element array fails argument parsing, and that message is passed on unchanged as the
  // rejection string.
  InvokeResult unreadable = program.invoke("save_pdfs_to_folder", R"({"files":[["nur ein Name"]]})");
  EXPECT_FALSE(unreadable.resolved);
  EXPECT_EQ(unreadable.rejection_type, "string");
  EXPECT_EQ(unreadable.rejection, "invalid args `files` for command `save_pdfs_to_folder`: invalid length 1, "
                                  "expected struct PdfFilePayload with 2 elements");
}

TEST(FolderSave, ASaveStillRunningWhenTheWindowClosesFinishesBeforeTheProgramEnds) {
  TargetFolders folders;
  // The user answers the dialog only once the window is gone.
  const fs::path answer = folders.root / "answer";
  // The dialog answers only once the file named by TORMELBROOK_TEST_FOLDER_CHOICE_WHEN exists.
  DesktopProgram program(choosing(folders, {{"TORMELBROOK_TEST_FOLDER_CHOICE_WHEN", answer.string()}}));
  // The invoke is not awaited, so execute returns while the dialog is still waiting.
  program.execute("window.tormelbrookShell.invoke('save_pdfs_to_folder', JSON.parse(arguments[0])); return true;",
                  nlohmann::json::array({files_argument({{"spät", base64(pdf_bytes(9))}})}));
  // The log appears once the dialog has been shown.
  ASSERT_TRUE(eventually([&] { return fs::exists(folders.root / "dialogs.log"); }));

  program.close_window_like_a_user();
  ASSERT_TRUE(eventually([&] { return !program.window_listed(); })) << program.standard_error();
  EXPECT_TRUE(program.running());
  EXPECT_FALSE(fs::exists(folders.target / "spät.pdf"));
  // Creating the answer file releases the dialog; the program must then write the file before
  // exiting with 0.
  std::ofstream{answer};
  EXPECT_EQ(program.wait_for_exit(), 0) << program.standard_error();
  EXPECT_EQ(read_file(folders.target / "spät.pdf"), pdf_bytes(9));
}

// A download whose name holds a line break is refused by WebKit's HTTP layer, which then loads its
// blob: address as a page; a data: address may be loaded the same way. The window refuses both,
// stays on its page, tells the waiting save that nothing was written, and still closes.
TEST(FolderSave, ABlobOrDataAddressNeverTakesTheWindow) {
  DesktopProgram program;
  const std::string page = program.execute("return location.href").get<std::string>();
  // The line break in the download name is what makes the save fail. The listener waits for the
  // event of this blob's address only.
  const nlohmann::json ended = program.execute_async(R"JS(
    const done = arguments[arguments.length - 1];
    const url = URL.createObjectURL(new Blob(['%PDF-1.7\n%%EOF\n'], { type: 'application/pdf' }));
    addEventListener('tormelbrook-download-ended', (event) => {
      if (event.detail.url === url) done({ ok: event.detail.ok, reason: event.detail.reason ?? '' });
    });
    const link = document.createElement('a');
    link.href = url;
    link.download = 'zeile\nzwei-Kopie.pdf';
    document.body.append(link);
    link.click();
  )JS");
  EXPECT_EQ(ended, (nlohmann::json{{"ok", false}, {"reason", "Die Datei konnte nicht gespeichert werden."}}));
  // The window must still show its first page.
  EXPECT_EQ(program.execute("return location.href"), page);

  const nlohmann::json refused = program.execute_async(R"JS(
    const done = arguments[arguments.length - 1];
    const url = 'data:application/pdf;base64,JVBERi0xLjcKJSVFT0YK';
    addEventListener('tormelbrook-download-ended', (event) => {
      if (event.detail.url === url) done(event.detail.ok);
    });
    location.href = url;
  )JS");
  // The event reports the data: address as not saved.
  EXPECT_EQ(refused, false);
  EXPECT_EQ(program.execute("return location.href"), page);
  // No file under the name with its line break replaced may have been written to Downloads.
  EXPECT_FALSE(fs::exists(program.home() / "Downloads" / "zeile_zwei-Kopie.pdf"));

  program.close_window_like_a_user();
  EXPECT_EQ(program.wait_for_exit(), 0) << program.standard_error();
}
