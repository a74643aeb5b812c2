/*
 * Tests the saving of named base64 payloads into a chosen folder, layer by layer. write_unique_pdf
 * picks the lowest free name of the form 'stem (n).pdf' and writes relative to an opened
 * TargetFolder. TargetFolder::open and folder_display_name turn a path into a folder and its shown
 * name. save_pdfs_to_folder asks a FolderPicker, then decodes and writes each record in order
 * until the first failure, which is compared as the sentence the user sees. The
 * save_pdfs_to_folder command is then run through the dispatcher with a fake dialog, and
 * SaveInProgress with wait_for_saves_in_progress bounds how long an exit waits for saves still
 * running.
 */
#include <fcntl.h>
#include <limits.h>
#include <glib.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <set>
#include <thread>
#include <string>

#include "lib/app_config.hpp"
#include "lib/dispatcher.hpp"
#include "lib/save_pdfs_to_folder.hpp"
#include "test_support.hpp"

using namespace tormelbrook;
namespace fs = std::filesystem;

namespace {

using test_files::bytes_of;
using test_files::read_file;
using test_files::TemporaryFolder;
using test_files::write_file;
using test_files::in_child_process;
using test_files::Rights;

// The payloads carry their bytes as base64 text, so the tests encode with GLib, apart from the
// encoder under test.
std::string base64(const std::string& data) {
  gchar* encoded = g_base64_encode(reinterpret_cast<const guchar*>(data.data()), data.size());
  std::string text(encoded);
  g_free(encoded);
  return text;
}

// Only file names are kept, sorted by the set, so a folder's content compares with a literal set
// and its size counts entries of any kind.
std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename());
  return names;
}

// A failed open becomes an exception, so the test stops at once; otherwise the folder is moved out
// of the Expected.
TargetFolder open_folder(const fs::path& path) {
  Expected<TargetFolder> folder = TargetFolder::open(path.string());
  if (!folder) throw std::runtime_error("folder did not open");
  return std::move(*folder);
}

// What a save answered, in one comparable line: "null", "ok <count> <folderName>" or the sentence.
std::string save_answer(Expected<std::optional<SaveToFolderResult>> outcome) {
  if (!outcome) return outcome.error();
  if (!*outcome) return "null";
  return "ok " + std::to_string((*outcome)->savedCount) + " " + (*outcome)->folderName;
}

// A picker that answers at once as if this folder had been chosen; the path is captured by value,
// so the picker can outlive the caller's variable.
FolderPicker choosing(const fs::path& folder) {
  return [folder] { return std::optional<FolderChoice>(FolderChoice::chosen(folder.string())); };
}

}  // namespace

TEST(WriteUniquePdf, TakesTheLowestFreeName) {
  struct Case {
    const char* what;
    std::vector<std::string> existing;
    std::vector<std::string> dangling_links;
    std::string expected;
  };
  // Only exact names count as taken: another letter case or '(1)' leaves the plain name free,
  // while a file, a folder or a dangling link under a name each take it. Numbering starts at 2,
  // and the lowest free number wins, so a gap at (2) is filled before (4).
  const std::vector<Case> cases = {
      {"empty folder", {}, {}, "Bericht.pdf"},
      {"plain name taken", {"Bericht.pdf"}, {}, "Bericht (2).pdf"},
      {"plain and 3 taken: 2 wins", {"Bericht.pdf", "Bericht (3).pdf"}, {}, "Bericht (2).pdf"},
      {"plain and 2 taken", {"Bericht.pdf", "Bericht (2).pdf"}, {}, "Bericht (3).pdf"},
      {"dangling link under the plain name", {}, {"Bericht.pdf"}, "Bericht (2).pdf"},
      {"a folder under the plain name", {"Bericht.pdf/"}, {}, "Bericht (2).pdf"},
      {"other names do not matter", {"bericht.pdf", "Bericht (1).pdf"}, {}, "Bericht.pdf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder temp;
    for (const std::string& name : c.existing) {
      if (name.back() == '/') {
        fs::create_directory(temp.path() / name.substr(0, name.size() - 1));
      } else {
        write_file(temp.path() / name, "alt");
      }
    }
    for (const std::string& name : c.dangling_links) {
      // The links point at 'fehlt', which must still be missing afterwards: the new file was not
      // written through the link.
      fs::create_symlink(temp.path() / "fehlt", temp.path() / name);
    }
    const TargetFolder folder = open_folder(temp.path());
    Expected<std::string> written = write_unique_pdf(folder, "Bericht.pdf", bytes_of("neu"));
    ASSERT_TRUE(written);
    EXPECT_EQ(*written, (temp.path() / c.expected).string());
    EXPECT_EQ(read_file(temp.path() / c.expected), "neu");
    for (const std::string& name : c.existing) {
      if (name.back() != '/') {
        EXPECT_EQ(read_file(temp.path() / name), "alt");
      }
    }
    EXPECT_FALSE(fs::exists(temp.path() / "fehlt"));
  }
}

TEST(WriteUniquePdf, AllNamesTakenGivesTheSentence) {
  TemporaryFolder temp;
  write_file(temp.path() / "x.pdf", "");
  // With the plain name and the numbers 2 to 999 taken, no name is left; a count of 999 afterwards
  // shows that no file was added.
  for (int n = 2; n <= 999; ++n) write_file(temp.path() / ("x (" + std::to_string(n) + ").pdf"), "");
  const TargetFolder folder = open_folder(temp.path());
  Expected<std::string> written = write_unique_pdf(folder, "x.pdf", bytes_of("neu"));
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error(), "Im Ordner „" + temp.path().filename().string() + "“ gibt es bereits zu viele Kopien mit diesem Namen.");
  EXPECT_EQ(names_in(temp.path()).size(), 999u);
}

TEST(WriteUniquePdf, FolderWithoutWriteRightsFailsOnTheFirstName) {
  TemporaryFolder temp;
  // Only read and search rights: the folder can be opened, but no file can be created in it.
  fs::permissions(temp.path(), fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
  // A root process ignores the missing write bit, so this check runs with Rights::without_root;
  // the answer comes back as a string.
  const std::string answer = in_child_process(Rights::without_root, [&] {
    const TargetFolder folder = open_folder(temp.path());
    Expected<std::string> written = write_unique_pdf(folder, "x.pdf", bytes_of("neu"));
    return written ? "written" : written.error();
  });
  EXPECT_EQ(answer, "Im Ordner „" + temp.path().filename().string() + "“ fehlen Schreibrechte.");
  EXPECT_TRUE(names_in(temp.path()).empty());
}

// A write that stops half-way (here at a file-size limit) gives the sentence and removes the part
// that was written: a cut-off PDF is no copy.
TEST(WriteUniquePdf, FailedWriteRemovesThePartWritten) {
  TemporaryFolder temp;
  const std::string answer = in_child_process(Rights::as_is, [&] {
    ::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit fails with an error instead of ending the
    // child; the 4096-byte limit cuts the 10000-byte write short.
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const TargetFolder folder = open_folder(temp.path());
    Expected<std::string> written = write_unique_pdf(folder, "gross.pdf", bytes_of(std::string(10000, 'p')));
    return written ? "written" : written.error();
  });
  EXPECT_EQ(answer, "Die Datei konnte im Ordner „" + temp.path().filename().string() +
                        "“ nicht vollständig geschrieben werden; vielleicht reicht der Speicherplatz nicht aus.");
  // Nothing is left afterwards, not even a 4096-byte fragment under the name.
  EXPECT_TRUE(names_in(temp.path()).empty());
}

TEST(WriteUniquePdf, EmptyDataMakesAnEmptyFile) {
  TemporaryFolder temp;
  const TargetFolder folder = open_folder(temp.path());
  // {} is empty data; the result is a file of zero bytes under the plain name.
  ASSERT_TRUE(write_unique_pdf(folder, "leer.pdf", {}));
  EXPECT_EQ(fs::file_size(temp.path() / "leer.pdf"), 0u);
}

// Linux allows 255 bytes per name; a cleaned name of 140 characters may take up to 560. It loses
// characters from its middle, the same for every number.
TEST(WriteUniquePdf, LongNamesAreShortenedToFitEveryNumber) {
  std::string stem;
  for (int i = 0; i < 140; ++i) stem += "ä";
  // fitted is 97 × 2 + 3 + 24 × 2 = 245 bytes; with ' (999).pdf' that makes 255, the limit, so one
  // shortened stem serves the plain name and every number up to 999.
  std::string fitted;
  for (int i = 0; i < 97; ++i) fitted += "ä";  // 194 bytes, the cut, then 24 characters (48 bytes)
  fitted += "…";
  for (int i = 0; i < 24; ++i) fitted += "ä";

  TemporaryFolder temp;
  const TargetFolder folder = open_folder(temp.path());
  ASSERT_TRUE(write_unique_pdf(folder, stem + ".pdf", bytes_of("1")));
  ASSERT_TRUE(write_unique_pdf(folder, stem + ".pdf", bytes_of("2")));
  EXPECT_EQ(read_file(temp.path() / (fitted + ".pdf")), "1");
  EXPECT_EQ(read_file(temp.path() / (fitted + " (2).pdf")), "2");
}

// The file's whole path may exceed PATH_MAX: files are created relative to the opened folder.
TEST(WriteUniquePdf, WorksBelowAFolderWithAVeryLongPath) {
  TemporaryFolder temp;
  // Adds 200-byte components until the path passes 3900 bytes; with a separator and the 244-byte
  // file name, the whole path passes PATH_MAX, 4096 on Linux.
  fs::path deep = temp.path();
  while (deep.string().size() < 3900) deep /= std::string(200, 'o');
  fs::create_directories(deep);
  const TargetFolder folder = open_folder(deep);
  const std::string name = std::string(240, 'n') + ".pdf";
  Expected<std::string> written = write_unique_pdf(folder, name, bytes_of("tief"));
  ASSERT_TRUE(written) << written.error();
  EXPECT_GT(written->size(), static_cast<std::size_t>(PATH_MAX));
  EXPECT_EQ(*written, (deep / name).string());
}

// Two saves into one folder at once never share a file: each name goes to whoever creates it.
TEST(WriteUniquePdf, SavesAtTheSameTimeNeverShareAFile) {
  TemporaryFolder temp;
  const TargetFolder folder = open_folder(temp.path());
  // An ASSERT inside a lambda returning void leaves only the lambda on failure; the counts below
  // still catch a missing file.
  auto save_many = [&](char mark) {
    for (int i = 0; i < 40; ++i) ASSERT_TRUE(write_unique_pdf(folder, "Teil.pdf", bytes_of(std::string(1, mark))));
  };
  std::thread first(save_many, 'a'), second(save_many, 'b');
  first.join();
  second.join();
  std::map<char, int> written;
  // A file's first byte tells which thread wrote it; 80 files with 40 of each mark show that no
  // file was written twice or overwritten.
  for (const std::string& name : names_in(temp.path())) ++written[read_file(temp.path() / name).at(0)];
  EXPECT_EQ(names_in(temp.path()).size(), 80u);
  EXPECT_EQ(written['a'], 40);
  EXPECT_EQ(written['b'], 40);
}

TEST(TargetFolder, OnlyAnExistingDirectoryPasses) {
  TemporaryFolder temp;
  fs::create_directory(temp.path() / "Ziel");
  write_file(temp.path() / "datei", "x");
  fs::create_directory_symlink(temp.path() / "Ziel", temp.path() / "verweis");
  fs::create_symlink(temp.path() / "weg", temp.path() / "verwaist");
  fs::create_directories(temp.path() / "zu/innen");
  // 0700 lets only its owner search 'zu', while 0755 lets every user reach 'zu'; the cases expect
  // the child to be refused at 'zu/innen'.
  fs::permissions(temp.path() / "zu", fs::perms(0700));
  fs::permissions(temp.path(), fs::perms(0755));
  struct Case {
    std::string path;
    std::string answer;
  };
  // A link to a folder and a trailing slash both pass and keep the name as given; a missing path,
  // a file and a dangling link all give the same not-present sentence.
  const std::vector<Case> cases = {
      {(temp.path() / "Ziel").string(), "Ziel"},
      {(temp.path() / "verweis").string(), "verweis"},
      {(temp.path() / "Ziel/").string(), "Ziel"},
      {(temp.path() / "gelöscht").string(), "Der Ordner „gelöscht“ ist nicht vorhanden."},
      {(temp.path() / "datei").string(), "Der Ordner „datei“ ist nicht vorhanden."},
      {(temp.path() / "verwaist").string(), "Der Ordner „verwaist“ ist nicht vorhanden."},
      {(temp.path() / "zu/innen").string(), "Auf den Ordner „innen“ besteht kein Zugriff."},
  };
  for (const Case& c : cases) {
    // Each open runs in its own child process with Rights::without_root; the answer is the
    // folder's name or the sentence.
    const std::string answer = in_child_process(Rights::without_root, [&] {
      Expected<TargetFolder> folder = TargetFolder::open(c.path);
      return folder ? folder->name() : folder.error();
    });
    EXPECT_EQ(answer, c.answer) << c.path;
  }
}

TEST(FolderDisplayName, Table) {
  // The name is the last component once trailing slashes and '.' components are dropped; '..', a
  // root and a last component with a byte that is not UTF-8 are shown as the whole path, with
  // U+FFFD in place of that byte.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/home/anna/Teile", "Teile"},
      {"/home/anna/Teile/", "Teile"},
      {"/home/anna/Teile//", "Teile"},
      {"/home/anna/Teile/.", "Teile"},
      {"/home/anna/./Teile/./", "Teile"},
      {"/home/anna/..", "/home/anna/.."},
      {"/", "/"},
      {"//", "//"},
      {"/media/Größe", "Größe"},
      {"/a/b\xff", "/a/b\uFFFD"},
  };
  for (const auto& [path, name] : cases) EXPECT_EQ(folder_display_name(path), name) << path;
}

TEST(SaveToFolderResultJson, KeysInOrderAndEscaped) {
  // savedCount comes before folderName; the largest 64-bit value is written in full digits, and
  // quote and backslash are escaped.
  EXPECT_EQ(to_json({3, "Teile"}), R"({"savedCount":3,"folderName":"Teile"})");
  EXPECT_EQ(to_json({18446744073709551615u, "a\"b\\c"}),
            R"({"savedCount":18446744073709551615,"folderName":"a\"b\\c"})");
}

TEST(SavePdfsToFolder, EmptyListAnswersNullWithoutDialog) {
  bool asked = false;
  // An empty list answers null before the picker is called, so the flag stays false.
  EXPECT_EQ(save_answer(save_pdfs_to_folder({}, [&] {
              asked = true;
              return std::optional<FolderChoice>(FolderChoice::cancelled());
            })),
            "null");
  EXPECT_FALSE(asked);
}

TEST(SavePdfsToFolder, DialogOutcomes) {
  TemporaryFolder temp;
  const std::vector<PdfFilePayload> one = {{"a.pdf", base64("A")}};
  struct Case {
    const char* what;
    std::optional<FolderChoice> choice;
    std::string answer;
  };
  // The picker answers nullopt when the dialog's task ended abnormally; a folder removed between
  // the choice and the save is found at open, before anything is written.
  const std::vector<Case> cases = {
      {"cancelled", FolderChoice::cancelled(), "null"},
      {"dialog failed", FolderChoice::failed("Der Ordnerdialog konnte nicht angezeigt werden."),
       "Der Ordnerdialog konnte nicht angezeigt werden."},
      {"dialog's task ended abnormally", std::nullopt, "Der Ordnerdialog wurde unerwartet beendet."},
      {"folder removed after the choice", FolderChoice::chosen((temp.path() / "weg").string()),
       "Der Ordner „weg“ ist nicht vorhanden."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(save_answer(save_pdfs_to_folder(one, [&] { return c.choice; })), c.answer);
    EXPECT_TRUE(names_in(temp.path()).empty());
  }
}

TEST(SavePdfsToFolder, WritesEveryRecordInOrder) {
  TemporaryFolder temp;
  write_file(temp.path() / "Teil 1.pdf", "schon da");
  // Traced: 'Teil 1.pdf' exists, so the first record gets (2); '../Teil 1.PDF' loses its folder
  // part, has its extension matched without regard to case and gets (3); 'con' gets '_Datei'
  // added; empty base64 text gives an empty file; '.pdf' is added where it is missing.
  const std::vector<PdfFilePayload> files = {
      {"Teil 1.pdf", base64("%PDF-eins")},
      {"../Teil 1.PDF", base64("%PDF-zwei")},
      {"con", base64("drei")},
      {"leer", ""},
  };
  // The count takes in renamed and empty records alike.
  EXPECT_EQ(save_answer(save_pdfs_to_folder(files, choosing(temp.path()))),
            "ok 4 " + temp.path().filename().string());
  EXPECT_EQ(read_file(temp.path() / "Teil 1.pdf"), "schon da");
  EXPECT_EQ(read_file(temp.path() / "Teil 1 (2).pdf"), "%PDF-eins");
  EXPECT_EQ(read_file(temp.path() / "Teil 1 (3).pdf"), "%PDF-zwei");
  EXPECT_EQ(read_file(temp.path() / "con_Datei.pdf"), "drei");
  EXPECT_EQ(read_file(temp.path() / "leer.pdf"), "");
}

TEST(SavePdfsToFolder, FolderReachedThroughALinkIsAccepted) {
  TemporaryFolder temp;
  fs::create_directory(temp.path() / "Ziel");
  fs::create_directory_symlink(temp.path() / "Ziel", temp.path() / "verweis");
  EXPECT_EQ(save_answer(save_pdfs_to_folder({{"x", base64("x")}}, choosing(temp.path() / "verweis"))),
            "ok 1 verweis");
  EXPECT_EQ(read_file(temp.path() / "Ziel/x.pdf"), "x");
}

TEST(SavePdfsToFolder, FirstFailureEndsTheCommandAndKeepsWhatWasWritten) {
  struct Case {
    const char* what;
    std::string third;
    std::string sentence;
  };
  // The third record fails to decode: 'TWFu!' has a bad character, and 'TWF' ends mid-group. The
  // sentence names the saved files, then the failed one and every later one, then the decoder's
  // reason; only the first two files exist afterwards.
  const std::vector<Case> cases = {
      {"invalid", "TWFu!",
       "Gespeichert: „Teil 1.pdf“, „Teil 2.pdf“. Nicht gespeichert: „Teil 3.pdf“, „Teil 4.pdf“, „Teil 5.pdf“. "
       "Ungültige Dateidaten beim Speichern."},
      {"incomplete", "TWF",
       "Gespeichert: „Teil 1.pdf“, „Teil 2.pdf“. Nicht gespeichert: „Teil 3.pdf“, „Teil 4.pdf“, „Teil 5.pdf“. "
       "Unvollständige Dateidaten beim Speichern."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TemporaryFolder temp;
    std::vector<PdfFilePayload> files;
    // The names lack '.pdf', which the sentence shows added.
    for (int i = 1; i <= 5; ++i) files.push_back({"Teil " + std::to_string(i), base64("teil")});
    files[2].bytesBase64 = c.third;
    EXPECT_EQ(save_answer(save_pdfs_to_folder(files, choosing(temp.path()))), c.sentence);
    EXPECT_EQ(names_in(temp.path()), (std::set<std::string>{"Teil 1.pdf", "Teil 2.pdf"}));
  }
}

TEST(SavePdfsToFolder, TooManyCopiesKeepsTheEarlierFiles) {
  TemporaryFolder temp;
  write_file(temp.path() / "voll.pdf", "");
  // All 999 names for 'voll' are taken: 'erst' is saved, 'voll' fails, and 'nie' is never tried.
  for (int n = 2; n <= 999; ++n) write_file(temp.path() / ("voll (" + std::to_string(n) + ").pdf"), "");
  const std::vector<PdfFilePayload> files = {{"erst", base64("1")}, {"voll", base64("2")},
                                             {"nie", base64("3")}};
  EXPECT_EQ(save_answer(save_pdfs_to_folder(files, choosing(temp.path()))),
            "Gespeichert: „erst.pdf“. Nicht gespeichert: „voll.pdf“, „nie.pdf“. Im Ordner „" +
                temp.path().filename().string() + "“ gibt es bereits zu viele Kopien mit diesem Namen.");
  EXPECT_EQ(read_file(temp.path() / "erst.pdf"), "1");
  EXPECT_FALSE(fs::exists(temp.path() / "nie.pdf"));
}

TEST(SavePdfsToFolder, SameNameTwiceGivesPlainAndNumberTwo) {
  TemporaryFolder temp;
  // 'a' and 'a.pdf' clean to the same name, so the second record gets (2).
  EXPECT_EQ(save_answer(save_pdfs_to_folder({{"a", base64("1")}, {"a.pdf", base64("2")}},
                                          choosing(temp.path()))),
            "ok 2 " + temp.path().filename().string());
  EXPECT_EQ(read_file(temp.path() / "a.pdf"), "1");
  EXPECT_EQ(read_file(temp.path() / "a (2).pdf"), "2");
}

// A full disk keeps the parts written whole, removes the one it cut off and writes no later one.
TEST(SavePdfsToFolder, DiskFullKeepsWholePartsAndRemovesTheCutOne) {
  TemporaryFolder temp;
  const fs::path full = temp.path() / "Teile";
  fs::create_directory(full);
  const std::vector<PdfFilePayload> files = {
      {"Teil-1", base64(std::string(20000, '1'))}, {"Teil-2", base64(std::string(100000, '2'))}, {"Teil-3", base64("3")}};
  const std::string said = test_files::on_small_tmpfs(full, "size=64k", [&] {
    std::string answer = save_answer(save_pdfs_to_folder(files, choosing(full)));
    // Each remaining file's name and size are added to the answer, showing that only Teil-1 is
    // left, and whole.
    for (const std::string& name : names_in(full)) answer += "|" + name + " " + std::to_string(fs::file_size(full / name));
    return answer;
  });
  // When on_small_tmpfs could not mount, it answers 'no mount', and the test is skipped instead of
  // failed.
  if (said == "no mount") GTEST_SKIP() << "a tmpfs cannot be mounted here";
  EXPECT_EQ(said,
            "Gespeichert: „Teil-1.pdf“. Nicht gespeichert: „Teil-2.pdf“, „Teil-3.pdf“. Die Datei konnte im Ordner "
            "„Teile“ nicht vollständig geschrieben werden; vielleicht reicht der Speicherplatz nicht aus.|Teil-1.pdf 20000");
}

// Linux allows 255 bytes per name: a long name loses its middle, never the part number at its end.
TEST(SavePdfsToFolder, LongNamesKeepWhatTellsThePartsApart) {
  TemporaryFolder temp;
  // Worked: 218 A's, the 3-byte '…', 6 A's and the 18 bytes of '-Teil-2-Seiten-4-6' make 245
  // bytes, leaving 10 for ' (999).pdf' within 255.
  const std::string stem(250, 'A');
  const std::vector<PdfFilePayload> files = {{stem + "-Teil-1-Seiten-1-3.pdf", base64("1")},
                                             {stem + "-Teil-2-Seiten-4-6.pdf", base64("2")},
                                             {stem + "-Teil-2-Seiten-4-6.pdf", base64("3")}};
  EXPECT_EQ(save_answer(save_pdfs_to_folder(files, choosing(temp.path()))), "ok 3 " + temp.path().filename().string());
  const std::string start(218, 'A');
  EXPECT_EQ(names_in(temp.path()), (std::set<std::string>{start + "…AAAAAA-Teil-1-Seiten-1-3.pdf",
                                                           start + "…AAAAAA-Teil-2-Seiten-4-6.pdf",
                                                           start + "…AAAAAA-Teil-2-Seiten-4-6 (2).pdf"}));
  EXPECT_EQ(read_file(temp.path() / (start + "…AAAAAA-Teil-2-Seiten-4-6 (2).pdf")), "3");
}

TEST(SavePdfsToFolder, NameOf140UmlautsSaves) {
  TemporaryFolder temp;
  std::string name;
  for (int i = 0; i < 140; ++i) name += "ä";
  EXPECT_EQ(save_answer(save_pdfs_to_folder({{name, base64("x")}}, choosing(temp.path()))),
            "ok 1 " + temp.path().filename().string());
  ASSERT_EQ(names_in(temp.path()).size(), 1u);
  // size counts bytes, and 140 'ä' take 280, so the name must have been shortened to pass.
  EXPECT_LE(names_in(temp.path()).begin()->size(), 255u);
}

namespace {

// The command as the page reaches it: through the dispatcher, as a task, with a fake dialog.
struct SaveCommand {
  // The window the command sees as its caller; unless a test sets its native handle, no dialog
  // owner is passed on.
  std::shared_ptr<fakes::FakeWindow> window = std::make_shared<fakes::FakeWindow>();
  fakes::FakeFolderDialog dialog;  // how every dialog behaves; after a call, what the last one did
  // Makes the dialog's show throw, as when the dialog's thread ends.
  bool dialog_throws = false;
  bool platform_has_dialog = true;
  // Counts the calls to the platform's folder_dialog factory; 0 shows that the command answered
  // before asking.
  int dialogs_made = 0;
  std::unique_ptr<Application> app;

  std::pair<bool, std::string> call(const std::string& arguments, bool from_window = true) {
    // Recorded adds two things to the fake: show can throw, and on destruction it copies itself
    // back into command->dialog, so the test can read what the last dialog did.
    struct Recorded : fakes::FakeFolderDialog {
      SaveCommand* command;
      Shown show(std::optional<OwnerWindow> owner) override {
        if (command->dialog_throws) throw std::runtime_error("dialog thread ended");
        return FakeFolderDialog::show(owner);
      }
      ~Recorded() override { command->dialog = *this; }
    };
    ApplicationBuilder builder;
    TaskCommandTable commands;
    register_task_commands(commands);
    builder.set_task_commands(std::move(commands));
    PlatformServices services;
    if (platform_has_dialog) {
      services.folder_dialog = [this]() -> std::unique_ptr<FolderDialogBackend> {
        ++dialogs_made;
        auto made = std::make_unique<Recorded>();
        // Copying only the FakeFolderDialog part hands the test's settings to the new dialog; the
        // back pointer is set after it.
        static_cast<fakes::FakeFolderDialog&>(*made) = dialog;
        made->command = this;
        return made;
      };
    }
    // A new Application is built on each call, with only the task commands and the services set up
    // above.
    app = builder.build(create_app_config(AssetTable{}), std::move(services));
    auto responder = std::make_shared<fakes::AwaitedResponder>();
    // Without from_window the invocation carries no window, which the command refuses before
    // reading the files.
    dispatch_command(Invocation{"save_pdfs_to_folder", CommandArguments::json(arguments),
                                from_window ? window : nullptr, responder},
                     *app);
    // Blocks until the task answers: success or failure, and the text, which is JSON on success.
    return responder->wait();
  }
};

std::string files_json(const std::vector<PdfFilePayload>& files) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& file : files) list.push_back({{"name", file.name}, {"bytesBase64", file.bytesBase64}});
  // Builds the argument object {"files":[{"name":…,"bytesBase64":…},…]} that the command expects.
  return nlohmann::json{{"files", list}}.dump();
}

}  // namespace

TEST(SavePdfsToFolderCommand, SavesThroughTheDialogOwnedByTheCallingWindow) {
  TemporaryFolder temp;
  const fs::path folder = temp.path() / "PDF-Teile";
  fs::create_directory(folder);
  write_file(folder / "Teil 2.pdf", "vorher");
  SaveCommand command;
  int gtk_window_stand_in = 0;
  command.window->native = &gtk_window_stand_in;
  // The fake dialog answers this folder as the user's choice.
  command.dialog.text = folder.string();

  const auto answer = command.call(files_json({{"Teil 1.pdf", base64("%PDF-1")},
                                               {"Teil 2.pdf", base64("%PDF-2")},
                                               {"Teil 3.pdf", base64("%PDF-3")}}));
  // Three are saved although 'Teil 2.pdf' existed: the new one went to (2), and the old file is
  // untouched.
  EXPECT_EQ(answer, std::make_pair(true, std::string(R"({"savedCount":3,"folderName":"PDF-Teile"})")));
  EXPECT_EQ(command.dialogs_made, 1);
  ASSERT_TRUE(command.dialog.owner.has_value());
  EXPECT_EQ(command.dialog.owner->native, &gtk_window_stand_in);
  EXPECT_EQ(command.dialog.title, "Zielordner für die PDF-Teile wählen");
  EXPECT_EQ(read_file(folder / "Teil 1.pdf"), "%PDF-1");
  EXPECT_EQ(read_file(folder / "Teil 2.pdf"), "vorher");
  EXPECT_EQ(read_file(folder / "Teil 2 (2).pdf"), "%PDF-2");
  EXPECT_EQ(read_file(folder / "Teil 3.pdf"), "%PDF-3");
}

TEST(SavePdfsToFolderCommand, AnswersWithoutDialogWhenThereIsNothingToAsk) {
  const std::string prefix = "invalid args `files` for command `save_pdfs_to_folder`: ";
  struct Case {
    const char* what;
    std::string arguments;
    bool from_window;
    std::pair<bool, std::string> answer;
  };
  // Argument errors carry the command's prefix and name the key; an empty list answers null;
  // without a window the error concerns the window, though files is null as well.
  const std::vector<Case> cases = {
      {"empty list", R"({"files":[]})", true, {true, "null"}},
      {"files missing", R"({})", true,
       {false, prefix + "command save_pdfs_to_folder missing required key files"}},
      {"an element that is no payload", R"({"files":[["a.pdf","QQ=="],"b.pdf"]})", true,
       {false, prefix + "invalid type: string, expected struct PdfFilePayload"}},
      {"no web-view window; files not read either", R"({"files":null})", false,
       {false, "invalid args `window` for command `save_pdfs_to_folder`: the calling web view is not the "
               "web view of a window"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveCommand command;
    EXPECT_EQ(command.call(c.arguments, c.from_window), c.answer);
    EXPECT_EQ(command.dialogs_made, 0);
  }
}

TEST(SavePdfsToFolderCommand, DialogOutcomes) {
  struct Case {
    const char* what;
    void (*arrange)(SaveCommand&);
    std::pair<bool, std::string> answer;
  };
  // A missing folder_dialog service gives the prepare sentence, and a throwing show gives the same
  // abnormal-end sentence as a picker that answers nullopt.
  const std::vector<Case> cases = {
      {"cancelled", [](SaveCommand& c) { c.dialog.shown = FolderDialogBackend::Shown::cancelled; },
       {true, "null"}},
      {"the dialog's thread ends abnormally", [](SaveCommand& c) { c.dialog_throws = true; },
       {false, "Der Ordnerdialog wurde unerwartet beendet."}},
      {"no folder dialog on this platform", [](SaveCommand& c) { c.platform_has_dialog = false; },
       {false, "Der Ordnerdialog konnte nicht vorbereitet werden."}},
      {"a choice outside the file system", [](SaveCommand& c) { c.dialog.has_path = false; },
       {false, "Bitte wählen Sie einen normalen Ordner auf diesem Computer."}},
      {"the folder is gone", [](SaveCommand& c) { c.dialog.text = "/nicht/mehr/da"; },
       {false, "Der Ordner „da“ ist nicht vorhanden."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SaveCommand command;
    c.arrange(command);
    EXPECT_EQ(command.call(files_json({{"a", base64("a")}})), c.answer);
    EXPECT_FALSE(command.dialog.owner.has_value()) << "a window without native handle owns nothing";
  }
}

TEST(SaveInProgress, TheExitWaitIsBounded) {
  // With no save running, even a wait of zero succeeds.
  EXPECT_TRUE(wait_for_saves_in_progress(std::chrono::milliseconds(0)));
  std::promise<void> started, finish;
  std::thread save([&] {
    // A SaveInProgress that is alive counts as one running save until this thread leaves its
    // scope.
    SaveInProgress counted;
    started.set_value();
    finish.get_future().wait();
  });
  started.get_future().wait();
  // The save is being held, so a wait of 50 ms gives up and answers false.
  EXPECT_FALSE(wait_for_saves_in_progress(std::chrono::milliseconds(50)));
  std::thread finisher([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    finish.set_value();
  });
  // The finisher releases the save after about 50 ms; the 30 s bound only caps a hang, and the
  // wait returns true once the count drops.
  EXPECT_TRUE(wait_for_saves_in_progress(std::chrono::seconds(30)));
  save.join();
  finisher.join();
}
