/*
 * Checks how PDF paths from the command line are gathered at startup and later handed over as a
 * JSON array. collect_startup_arguments and collect_startup_pdfs skip the program name and
 * switches, keep accepted files in order and name every other file with a SkipReason.
 * take_startup_pdfs reads the kept files, checks each again as it is now, base64-encodes them
 * within a StartupPdfBudget and empties the StartupPdfs it was given. startup_pdf_budget derives
 * that budget from available memory, and startup_pdf_name picks the name shown for a path.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>

#include <future>
#include <optional>

#include "lib/base64_encoding.hpp"
#include "lib/startup_pdfs.hpp"
#include "test_support.hpp"

using namespace tormelbrook;
using nlohmann::json;

namespace {

// 2^40 bytes is far above any answer these tests build, so only the tests that pass their own
// budget see entries left out for lack of room.
const StartupPdfBudget PLENTY{1ULL << 40};

std::vector<std::string> as_strings(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> out;
  for (const auto& path : paths) out.push_back(path.string());
  return out;
}

}  // namespace

TEST(CollectStartupPdfs, KeepsOnlyAcceptedFilesInOrder) {
  test_files::TemporaryFolder folder;
  const auto dir = folder.path().string() + "/";
  // folder.file makes large files sparse, so the 104857600-byte files cost little disk; that size
  // is the largest accepted, and one byte more is reported too large.
  folder.file("one.pdf", 1);
  folder.file("largest.pdf", 104857600);
  folder.file("too-large.pdf", 104857601);
  folder.file("empty.pdf", 0);
  folder.file("UPPER.PDF", 10);
  folder.file("Mixed.PdF", 10);
  folder.file("-switch.pdf", 10);
  folder.file(".pdf", 10);
  folder.file("trailing.pdf.", 10);
  folder.file("notes.txt", 10);
  folder.file("double.ext.pdf", 10);
  // A directory, a dangling link, a link to a real file and a FIFO, each named like a PDF, show
  // that the check goes by what the path is, not by its extension.
  std::filesystem::create_directories(folder.path() / "folder.pdf");
  std::filesystem::create_symlink(folder.path() / "missing.pdf", folder.path() / "dangling.pdf");
  std::filesystem::create_symlink(folder.path() / "one.pdf", folder.path() / "link.pdf");
  folder.file(std::string("-\xff.pdf"), 10);  // not UTF-8: no switch test

  auto fifo = folder.path() / "pipe.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

  // Every argument that is no switch (and not empty) is kept, or named with why it is not.
  struct Case {
    std::string argument;
    std::optional<SkippedStartupFile> skipped;  // nothing: kept
  };
  using R = SkipReason;
  // The empty argument and the "-"-prefixed ones expect neither a path nor a skip entry; the
  // directory with its trailing slash is reported under the whole argument, and one.pdf appears
  // twice because duplicates are kept.
  std::vector<Case> cases{
      {dir + "one.pdf", {}},
      {dir + "largest.pdf", {}},
      {dir + "too-large.pdf", {{"too-large.pdf", R::too_large}}},
      {dir + "empty.pdf", {{"empty.pdf", R::empty}}},
      {dir + "UPPER.PDF", {}},
      {dir + "Mixed.PdF", {}},
      {dir + ".pdf", {{".pdf", R::not_pdf}}},
      {dir + "trailing.pdf.", {{"trailing.pdf.", R::not_pdf}}},
      {dir + "notes.txt", {{"notes.txt", R::not_pdf}}},
      {dir + "double.ext.pdf", {}},
      {dir + "folder.pdf", {{"folder.pdf", R::folder}}},
      {dir + "dangling.pdf", {{"dangling.pdf", R::missing}}},
      {dir + "link.pdf", {}},
      {dir + "absent.pdf", {{"absent.pdf", R::missing}}},
      {fifo.string(), {{"pipe.pdf", R::not_a_file}}},
      {"", {}},
      {dir, {{dir, R::not_pdf}}},
      {"-" + dir + "one.pdf", {}},
      {"--x.pdf", {}},
      {dir + "one.pdf", {}},
  };
  // The first argument is the program's own name; it is in no case and must not appear among the
  // results.
  std::vector<std::string> arguments{"tormelbrook-pdf"};
  std::vector<std::string> expected;
  std::vector<SkippedStartupFile> expected_skipped;
  // Builds the expectation by the rule the cases encode: their skip entry when given, otherwise
  // the argument is kept unless it is empty or begins with "-".
  for (const auto& [argument, skipped] : cases) {
    arguments.push_back(argument);
    if (skipped) {
      expected_skipped.push_back(*skipped);
    } else if (!argument.empty() && !argument.starts_with("-")) {
      expected.push_back(argument);
    }
  }
  const StartupArguments collected = collect_startup_arguments(arguments, "-");
  EXPECT_EQ(as_strings(collected.paths), expected);
  EXPECT_EQ(collected.skipped, expected_skipped);

  // Relative paths stay as written; a "-" that starts no UTF-8 text is no switch.
  std::filesystem::path before = std::filesystem::current_path();
  // The relative names resolve inside the folder only while it is the current directory; EXPECT_EQ
  // does not return early, so the restore is reached even when the comparison fails.
  std::filesystem::current_path(folder.path());
  EXPECT_EQ(as_strings(collect_startup_pdfs({"p", "-switch.pdf", "one.pdf", "./UPPER.PDF", "-\xff.pdf"}, "-")),
            (std::vector<std::string>{"one.pdf", "./UPPER.PDF", "-\xff.pdf"}));
  std::filesystem::current_path(before);

  // With the Windows switch characters an argument starting with "/" is a switch too.
  EXPECT_TRUE(collect_startup_pdfs({"p", dir + "one.pdf"}, "-/").empty());
  EXPECT_EQ(collect_startup_pdfs({"p", dir + "one.pdf"}, "-").size(), 1u);
  EXPECT_TRUE(collect_startup_pdfs({"p"}, "-").empty());
}

TEST(CollectStartupPdfs, StopsAtTwentyWithoutLookingFurther) {
  test_files::TemporaryFolder folder;
  std::vector<std::string> arguments{"tormelbrook-pdf"};
  for (int i = 0; i < 25; ++i) arguments.push_back(folder.file("f" + std::to_string(i) + ".pdf", 3).string());
  const StartupArguments collected = collect_startup_arguments(arguments, "-");
  // arguments[1..20] are the first twenty files and are kept; f20 to f24 are each named too_many
  // instead of being checked.
  EXPECT_EQ(as_strings(collected.paths), std::vector<std::string>(arguments.begin() + 1, arguments.begin() + 21));
  EXPECT_EQ(collected.skipped, (std::vector<SkippedStartupFile>{{"f20.pdf", SkipReason::too_many},
                                                                {"f21.pdf", SkipReason::too_many},
                                                                {"f22.pdf", SkipReason::too_many},
                                                                {"f23.pdf", SkipReason::too_many},
                                                                {"f24.pdf", SkipReason::too_many}}));

  // Arguments after the twentieth are never examined: a FIFO there would block a size query.
  std::vector<std::string> twenty(arguments.begin(), arguments.begin() + 21);
  auto fifo = folder.path() / "pipe.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  twenty.push_back(fifo.string());
  // With twenty files ahead of it the FIFO lies past the limit, so the call finishing at all shows
  // it was never examined.
  EXPECT_EQ(collect_startup_pdfs(twenty, "-").size(), 20u);
}

TEST(TakeStartupPdfs, HandsTheFilesOverOnce) {
  test_files::TemporaryFolder folder;
  auto first = folder.file("Erster.PDF", 1, 'A');
  auto second = folder.file("b.pdf", 5, 'B');
  StartupPdfs pdfs;
  // first is listed twice and is read and encoded twice; skipped entries come first in the answer,
  // then each path in list order.
  pdfs.paths = {first, second, first};
  pdfs.skipped = {{"notiz.txt", SkipReason::not_pdf}};
  json answer = json::parse(take_startup_pdfs(pdfs, PLENTY));
  EXPECT_EQ(answer, json::parse(R"([{"name":"notiz.txt","skipped":"not-pdf"},
                                   {"name":"Erster.PDF","bytesBase64":"QQ=="},
                                   {"name":"b.pdf","bytesBase64":"QkJCQkI="},
                                   {"name":"Erster.PDF","bytesBase64":"QQ=="}])"));
  // The first call moved everything out of pdfs, so a second call answers an empty JSON array.
  EXPECT_EQ(take_startup_pdfs(pdfs, PLENTY), "[]");
  EXPECT_TRUE(pdfs.paths.empty());
  EXPECT_TRUE(pdfs.skipped.empty());
}

TEST(TakeStartupPdfs, LeavesOutWhatCannotBeHandedOver) {
  test_files::TemporaryFolder folder;
  auto kept = folder.file("kept.pdf", 2, 'k');
  auto removed = folder.file("removed.pdf", 2);
  auto emptied = folder.file("emptied.pdf", 2);
  auto grown = folder.file("grown.pdf", 2);
  auto pipe = folder.path() / "pipe.pdf";
  // Each file was fine when made and is changed before the hand-over: removed, truncated to zero,
  // or grown one byte past the 104857600 limit, so take_startup_pdfs must check again at read
  // time.
  std::filesystem::remove(removed);
  std::filesystem::resize_file(emptied, 0);
  std::filesystem::resize_file(grown, 104857601);
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // A name that is not valid UTF-8 is still read, but reported under "Dokument.pdf".
  auto odd_name = folder.file(std::string("\xff\xfe.pdf"), 3, 'o');

  StartupPdfs pdfs;
  pdfs.paths = {removed, emptied, pipe, grown, kept, odd_name};
  // A FIFO must not block the UI thread: run the call with a deadline.
  auto answer = std::async(std::launch::async, [&] { return take_startup_pdfs(pdfs, PLENTY); });
  // The wait fails the test when the call has not returned within ten seconds.
  ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  // Each named with what became of it since the start.
  EXPECT_EQ(json::parse(answer.get()), json::parse(R"([{"name":"removed.pdf","skipped":"missing"},
                                                       {"name":"emptied.pdf","skipped":"empty"},
                                                       {"name":"pipe.pdf","skipped":"not-a-file"},
                                                       {"name":"grown.pdf","skipped":"too-large"},
                                                       {"name":"kept.pdf","bytesBase64":"a2s="},
                                                       {"name":"Dokument.pdf","bytesBase64":"b29v"}])"));
}

TEST(TakeStartupPdfs, KeepsTheAnswerWithinItsBudgetAndNamesWhatItLeftOut) {
  test_files::TemporaryFolder folder;
  // With a 1000-byte budget, large (3000 bytes, 4000 characters) is named no-room, small (300
  // bytes, 400 characters) fits, removed is missing, and last (600 bytes, 800 characters) would
  // pass 1000 after small and is named no-room; a skipped file does not stop later ones from being
  // tried.
  auto small = folder.file("small.pdf", 300);
  auto large = folder.file("large \"1\".pdf", 3000);
  auto last = folder.file("last.pdf", 600);
  auto removed = folder.path() / "removed.pdf";
  StartupPdfs pdfs;
  pdfs.paths = {large, small, removed, last};
  std::string answer = take_startup_pdfs(pdfs, StartupPdfBudget{1000});
  json parsed = json::parse(answer);
  ASSERT_EQ(parsed.size(), 4u) << answer;
  EXPECT_EQ(parsed[0], json::parse(R"({"name":"large \"1\".pdf","skipped":"no-room"})"));
  EXPECT_EQ(parsed[1]["name"], "small.pdf");
  EXPECT_EQ(parsed[1]["bytesBase64"].get<std::string>().size(), 400u);
  EXPECT_EQ(parsed[2], json::parse(R"({"name":"removed.pdf","skipped":"missing"})"));
  EXPECT_EQ(parsed[3], json::parse(R"({"name":"last.pdf","skipped":"no-room"})"));
  // The limit covers the whole JSON text, names and skip entries included.
  EXPECT_LE(answer.size(), 1000u);
}

TEST(StartupPdfBudget, LeavesRoomForEveryCopyOfTheAnswer) {
  // The hand-over's peak is six times its answer, and may take a quarter of what is available.
  EXPECT_EQ(startup_pdf_budget(64ULL << 30).max_answer_bytes, 1ULL << 30);
  EXPECT_EQ(startup_pdf_budget(12ULL << 30).max_answer_bytes, 512ULL << 20);
  EXPECT_EQ(startup_pdf_budget(3ULL << 30).max_answer_bytes, 128ULL << 20);
}

TEST(TakeStartupPdfs, WritesTheLargestFileWhole) {
  test_files::TemporaryFolder folder;
  auto largest = folder.file("largest.pdf", 104857600, 'L');
  StartupPdfs pdfs;
  pdfs.paths = {largest};
  std::string answer = take_startup_pdfs(pdfs, PLENTY);
  const std::string prefix = R"([{"name":"largest.pdf","bytesBase64":")";
  ASSERT_EQ(answer.substr(0, prefix.size()), prefix);
  // 104857600 / 3 = 34952533 full groups of four characters with one byte left, which takes a
  // padded final group of 4; the last 3 are the closing quote, brace and bracket.
  EXPECT_EQ(answer.size(), prefix.size() + 104857600 / 3 * 4 + 4 + 3);
}

TEST(StartupPdfName, IsTheLastComponentOrDokument) {
  struct Case {
    std::string path, name;
  };
  // The name is the part after the last "/" or "\"; a last part the function rejects, as in the
  // two byte-escaped cases, becomes "Dokument.pdf", while non-ASCII text in the last case is kept
  // as written.
  for (const auto& [path, name] : std::vector<Case>{{"a/b/Bericht.PDF", "Bericht.PDF"},
                                                    {"c:\\x\\Win.pdf", "Win.pdf"},
                                                    {"plain.pdf", "plain.pdf"},
                                                    {"dir/\xed\xa0\x80.pdf", "Dokument.pdf"},
                                                    {"dir/\xff.pdf", "Dokument.pdf"},
                                                    {"Ärger €.pdf", "Ärger €.pdf"}}) {
    EXPECT_EQ(startup_pdf_name(path), name) << path;
  }
}
