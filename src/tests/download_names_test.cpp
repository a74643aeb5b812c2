/*
 * Tests the download path from a suggested name to the page's notice. The name is cut to its last
 * path component and cleaned, then a free file is reserved in the target folder by numbering
 * before the last dot, with an over-long stem shortened in its middle. The result reaches the page
 * through a dispatched script. DownloadCourse ties these together: destination() reserves the file
 * before any byte is written, failed() removes a partly written file, and ended_script() reports
 * either the saved name and folder or the German reason.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "lib/download_names.hpp"
#include "lib/new_files.hpp"
#include "lib/unicode_text.hpp"
#include "test_support.hpp"

using namespace tormelbrook;
namespace fs = std::filesystem;
using test_files::in_child_process;
using test_files::Rights;
using test_files::on_small_tmpfs;

namespace {

// Builds long names from multibyte characters so that byte limits are reached with whole UTF-8
// characters; a count of zero or less gives an empty string.
std::string repeated(std::string_view text, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += text;
  return out;
}

// Folds success and failure into one string, so a test can compare the German reason directly and
// child-process lambdas can return a plain string.
std::string reservation_answer(const Expected<ReservedDownload>& reserved) {
  return reserved ? "reserved " + reserved->file_name : reserved.error();
}

}  // namespace

TEST(DownloadFileName, KeepsTheLastComponentWithControlCharactersReplaced) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Bericht.pdf", "Bericht.pdf"},
      {"../geheim/Bericht.pdf", "Bericht.pdf"},
      {"C:\\Temp\\Bericht.pdf", "Bericht.pdf"},
      {"Be\tricht\x7f.pdf", "Be_richt_.pdf"},
      {"zeile\nzwei-Kopie.pdf", "zeile_zwei-Kopie.pdf"},
      {"zeile\rzwei\u2028drei.pdf", "zeile_zwei_drei.pdf"},
      {"..", "Download"},
      {"ordner/", "Download"},
      {"", "Download"},
  };
  // Streams the suggested name on failure to identify the row; a name with nothing after its last
  // separator, or only "..", falls back to "Download".
  for (const auto& [suggested, name] : cases) EXPECT_EQ(download_file_name(suggested), name) << suggested;
}

TEST(ReserveDownloadFile, NumbersBeforeTheLastDotAndNeverTouchesAFile) {
  struct Case {
    std::string name;
    std::vector<std::string> existing;
    std::string reserved;
  };
  // Numbers go before the last dot only, so "archiv.tar.gz" becomes "archiv.tar (2).gz". A name
  // whose only dot leads, like ".profil", counts as having no ending. Numbering starts at 2 and
  // skips taken names, so with "(2)" taken the answer is "(3)".
  const std::vector<Case> cases = {
      {"Bericht.pdf", {}, "Bericht.pdf"},
      {"Bericht.pdf", {"Bericht.pdf", "Bericht (2).pdf"}, "Bericht (3).pdf"},
      {"archiv.tar.gz", {"archiv.tar.gz"}, "archiv.tar (2).gz"},
      {".profil", {".profil"}, ".profil (2)"},
      {"Notiz", {"Notiz"}, "Notiz (2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test_files::TemporaryFolder temp;
    // Each existing file holds the three bytes "alt", so the size check below proves none was
    // overwritten or truncated while the reserved file is created empty.
    for (const std::string& name : c.existing) std::ofstream(temp.path() / name) << "alt";
    const Expected<ReservedDownload> reserved = reserve_download_file(temp.path(), c.name);
    ASSERT_TRUE(reserved) << reserved.error();
    EXPECT_EQ(reserved->path, temp.path() / c.reserved);
    EXPECT_EQ(reserved->file_name, c.reserved);
    // folder_name is only the folder's last component, the form the messages to the page use.
    EXPECT_EQ(reserved->folder_name, temp.path().filename().string());
    EXPECT_EQ(fs::file_size(reserved->path), 0u);
    for (const std::string& name : c.existing) EXPECT_EQ(fs::file_size(temp.path() / name), 3u);
  }
}

// A copy of a file named with 123 "ä" is 256 bytes long; Linux takes 255. It is saved all the
// same, its "-Kopie", number and ".pdf" kept.
TEST(ReserveDownloadFile, ALongNameIsShortenedInItsMiddle) {
  test_files::TemporaryFolder temp;
  // "ä" is two bytes in UTF-8, so 123 of them make 246 bytes; adding the 10 of "-Kopie.pdf" gives
  // 256, one over the limit.
  const std::string copy = repeated("ä", 123) + "-Kopie.pdf";
  ASSERT_GT(copy.size(), 255u);
  const Expected<ReservedDownload> first = reserve_download_file(temp.path(), copy);
  // The second reservation finds the first file and must number it, proving the shortened stem
  // still leaves room for " (2)".
  const Expected<ReservedDownload> second = reserve_download_file(temp.path(), copy);
  ASSERT_TRUE(first) << first.error();
  ASSERT_TRUE(second) << second.error();
  // 118 "ä" (236 bytes), the three-byte ellipsis and "-Kopie" make a 245-byte stem; with " (999)"
  // and ".pdf" that is exactly 255.
  const std::string stem = repeated("ä", 100) + "…" + repeated("ä", 18) + "-Kopie";
  EXPECT_EQ(first->file_name, stem + ".pdf");
  EXPECT_EQ(second->file_name, stem + " (2).pdf");
  EXPECT_LE((stem + " (999).pdf").size(), 255u);
  EXPECT_TRUE(fs::exists(temp.path() / second->file_name));
}

TEST(FittingStem, CutsWholeCharactersFromTheMiddleAndKeepsTheEnd) {
  struct Case {
    std::string stem;
    std::string ending;
    std::string fitted;
  };
  // 245 'a' plus 6 for " (999)" plus 4 for ".pdf" is 255 and fits; 246 would be 256, so it becomes
  // 218 bytes, the ellipsis and the last 24 bytes, again 245. The emoji case keeps 36 + 24 whole
  // four-byte characters, 243 bytes.
  const std::vector<Case> cases = {
      {"Bericht-Kopie", ".pdf", "Bericht-Kopie"},
      {std::string(245, 'a'), ".pdf", std::string(245, 'a')},
      {std::string(246, 'a'), ".pdf", std::string(218, 'a') + "…" + std::string(24, 'a')},
      // The part number of a split stays whole.
      {std::string(300, 'b') + "-Teil-12-Seiten-101-120", ".pdf", std::string(218, 'b') + "…" + "b-Teil-12-Seiten-101-120"},
      // A blank or dot before the cut goes, as the name cleaning drops them at the ends.
      {std::string(216, 'a') + " ." + std::string(60, 'c'), ".pdf", std::string(216, 'a') + "…" + std::string(24, 'c')},
      // Four-byte characters are never split.
      {repeated("😀", 70), ".pdf", repeated("😀", 36) + "…" + repeated("😀", 24)},
  };
  for (const Case& c : cases) {
    const std::string fitted = fitting_stem(c.stem, c.ending);
    EXPECT_EQ(fitted, c.fitted) << c.stem.substr(0, 40);
    EXPECT_TRUE(is_valid_utf8(fitted));
    // The bound reserves room for the largest number, " (999)", plus the ending, so any later
    // numbering stays within 255 bytes.
    EXPECT_LE(fitted.size() + std::string_view(" (999)").size() + c.ending.size(), 255u);
  }
}

TEST(ReserveDownloadFile, SaysWhyNothingCouldBeReserved) {
  test_files::TemporaryFolder temp;
  const std::string folder = temp.path().filename().string();

  // A missing folder is named by its last component only.
  EXPECT_EQ(reservation_answer(reserve_download_file(temp.path() / "Downloads", "Bericht.pdf")),
            "Der Download-Ordner „Downloads“ ist nicht vorhanden.");
  const fs::path closed = temp.path() / "Geschlossen";
  fs::create_directories(closed / "Downloads");
  // The modes on Geschlossen and Nur-Lesen matter only in the child processes run without root,
  // since root passes permission checks.
  fs::permissions(closed, fs::perms(0700));

  const fs::path read_only = temp.path() / "Nur-Lesen";
  fs::create_directory(read_only);
  fs::permissions(read_only, fs::perms(0555));
  // The temporary folder is opened to 0755 so the child without root can reach the folders inside
  // it.
  fs::permissions(temp.path(), fs::perms(0755));
  EXPECT_EQ(in_child_process(Rights::without_root, [&] { return reservation_answer(reserve_download_file(read_only, "Bericht.pdf")); }),
            "Im Download-Ordner „Nur-Lesen“ fehlen Schreibrechte.");
  EXPECT_EQ(in_child_process(Rights::without_root,
                             [&] { return reservation_answer(reserve_download_file(closed / "Downloads", "Bericht.pdf")); }),
            "Auf den Download-Ordner „Downloads“ besteht kein Zugriff.");

  const fs::path full = temp.path() / "Voll";
  fs::create_directory(full);
  // A file system that holds no further file: its one inode is the folder itself.
  const std::string said = on_small_tmpfs(full, "size=64k,nr_inodes=1", [&] {
    return reservation_answer(reserve_download_file(full, "Bericht.pdf"));
  });
  // GTEST_SKIP returns from the test, so the too-many-copies check after it is skipped as well
  // when no tmpfs can be mounted.
  if (said == "no mount") GTEST_SKIP() << "a tmpfs cannot be mounted here";
  EXPECT_EQ(said, "Im Download-Ordner „Voll“ reicht der Speicherplatz nicht aus.");

  std::ofstream(temp.path() / "x.pdf") << "";
  // With "x.pdf" and "(2)" through "(999)" all present, no number up to 999 is free, which gives
  // the too-many-copies reason instead of a larger number.
  for (int n = 2; n <= 999; ++n) std::ofstream(temp.path() / ("x (" + std::to_string(n) + ").pdf")) << "";
  EXPECT_EQ(reservation_answer(reserve_download_file(temp.path(), "x.pdf")),
            "Im Download-Ordner „" + folder + "“ gibt es bereits zu viele Kopien mit diesem Namen.");
}

// The script hands the page the end of one download by its address; every text arrives as JSON
// the page reads back unchanged, also names that are no valid UTF-8.
TEST(DownloadEndedScript, DispatchesTheEventWithTheOutcome) {
  // The three fields are the path, the file name and the folder name, in the order the other tests
  // read them.
  const std::string saved = download_ended_script(
      "blob:tormelbrook://tormelbrook.localhost/1", ReservedDownload{"/x/Bericht (2).pdf", "Bericht (2).pdf", "Downloads"});
  const std::string prefix = "window.dispatchEvent(new CustomEvent('tormelbrook-download-ended',{detail:";
  ASSERT_TRUE(saved.starts_with(prefix)) << saved;
  ASSERT_TRUE(saved.ends_with("}));")) << saved;
  const auto detail_of = [&](const std::string& script) {
    // Drops the fixed prefix and the four closing characters "}));" so only the JSON detail object
    // is parsed.
    return nlohmann::json::parse(script.substr(prefix.size(), script.size() - prefix.size() - 4));
  };
  EXPECT_EQ(detail_of(saved), (nlohmann::json{{"url", "blob:tormelbrook://tormelbrook.localhost/1"},
                                              {"ok", true},
                                              {"fileName", "Bericht (2).pdf"},
                                              {"folderName", "Downloads"}}));

  // The byte 0xff must become U+FFFD in the reason, and the address's line separator, quote and
  // closing tag must come back unchanged through JSON while no raw U+2028 reaches the script.
  const std::string failed = download_ended_script("blob:x\u2028'</script>", Failure{"Im Ordner „A\xff“ fehlt etwas."});
  EXPECT_EQ(failed.find('\xff'), std::string::npos);
  EXPECT_EQ(failed.find("\u2028"), std::string::npos) << "a line separator ends a script line in older engines";
  EXPECT_EQ(detail_of(failed),
            (nlohmann::json{{"url", "blob:x\u2028'</script>"}, {"ok", false}, {"reason", "Im Ordner „A\uFFFD“ fehlt etwas."}}));
}

TEST(DownloadRefusedScript, EndsTheDownloadOfThatAddressWithTheSentence) {
  const std::string url = "blob:tormelbrook://tormelbrook.localhost/1";
  // A refusal is an ended download whose reason is the generic sentence.
  EXPECT_EQ(download_refused_script(url), download_ended_script(url, Failure{"Die Datei konnte nicht gespeichert werden."}));
}

TEST(DownloadCourse, WritesToAFreeNameAndTellsThePageWhereOrWhyNot) {
  const auto detail_of = [](const std::string& script) {
    // The detail starts after "detail:", seven characters, and ends before the final "}));".
    const auto start = script.find("detail:") + 7;
    return nlohmann::json::parse(script.substr(start, script.size() - start - 4));
  };
  test_files::TemporaryFolder temp;
  const std::string folder = temp.path().filename().string();
  std::ofstream(temp.path() / "Bericht.pdf") << "alt";

  DownloadCourse saved("blob:tormelbrook://tormelbrook.localhost/1");
  // "Bericht.pdf" is taken, so the reserved path is "Bericht (2).pdf", created on the spot.
  EXPECT_EQ(saved.destination(temp.path(), "Bericht.pdf"), temp.path() / "Bericht (2).pdf");
  EXPECT_TRUE(fs::exists(temp.path() / "Bericht (2).pdf")) << "reserved before the first byte";
  EXPECT_EQ(detail_of(saved.ended_script()), (nlohmann::json{{"url", "blob:tormelbrook://tormelbrook.localhost/1"},
                                                             {"ok", true},
                                                             {"fileName", "Bericht (2).pdf"},
                                                             {"folderName", folder}}));

  // Cut off while writing: the part written goes, the original stays.
  DownloadCourse cut_off("blob:2");
  // "../Bericht.pdf" is cut to its last component; with "Bericht.pdf" and "(2)" taken this
  // reserves "Bericht (3).pdf", into which a partial file is then written.
  ASSERT_TRUE(cut_off.destination(temp.path(), "../Bericht.pdf"));
  std::ofstream(temp.path() / "Bericht (3).pdf") << "%PDF-1.7 halb";
  // After a reservation, failed() deletes the reserved file and the reason becomes
  // file_not_written for the downloads folder; other files stay.
  cut_off.failed();
  EXPECT_FALSE(fs::exists(temp.path() / "Bericht (3).pdf"));
  EXPECT_EQ(detail_of(cut_off.ended_script()),
            (nlohmann::json{{"url", "blob:2"}, {"ok", false}, {"reason", file_not_written(FolderKind::downloads, folder)}}));
  EXPECT_TRUE(fs::exists(temp.path() / "Bericht.pdf"));

  // No file could be reserved: the download is cancelled, the page learns why.
  DownloadCourse missing("blob:3");
  // No reservation gives nullopt, and the later failed() keeps the reservation's own reason rather
  // than the generic one.
  EXPECT_EQ(missing.destination(temp.path() / "Downloads", "Bericht.pdf"), std::nullopt);
  missing.failed();
  EXPECT_EQ(detail_of(missing.ended_script())["reason"], "Der Download-Ordner „Downloads“ ist nicht vorhanden.");

  // Failed before it was given a place at all.
  DownloadCourse never("blob:4");
  // Without a prior destination() call, failed() falls back to the generic sentence that
  // download_refused_script also uses.
  never.failed();
  EXPECT_EQ(detail_of(never.ended_script())["reason"], "Die Datei konnte nicht gespeichert werden.");
}
