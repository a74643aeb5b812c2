#include <gtest/gtest.h>

#include <fstream>
#include <random>
#include <sstream>

#include "desktop_program.hpp"

using namespace tormelbrook::e2e;
namespace fs = std::filesystem;
using json = nlohmann::json;

// Saving from the built front end inside the desktop program: the organizer's split into a
// folder (the folder dialog answered from the test's environment) and the single copy into the
// downloads folder, with the names and disks that went wrong before.
namespace {

const std::vector<std::string> WORDS = {"EINS", "ZWEI", "DREI", "VIER", "FUENF", "SECHS", "SIEBEN", "ACHT", "NEUN"};

// The words of a PDF's pages in order, as poppler reads them; qpdf must find the file sound.
std::vector<std::string> page_words(const fs::path& pdf) {
  const TemporaryFolder scratch;
  auto [checked, report] = run_directly("/usr/bin/qpdf", {"--check", pdf.string()}, {});
  EXPECT_EQ(checked, 0) << pdf << "\n" << report;
  auto [code, output] = run_directly("/usr/bin/pdftotext", {pdf.string(), (scratch.path() / "text").string()}, {});
  EXPECT_EQ(code, 0) << output;
  std::vector<std::string> words;
  std::istringstream pages(read_file(scratch.path() / "text"));
  for (std::string page; std::getline(pages, page, '\f');) {
    std::string found = "?";
    for (const auto& word : WORDS) {
      if (page.find("Seite " + word) != std::string::npos) found = word;
    }
    if (page.find_first_not_of(" \n") != std::string::npos) words.push_back(found);
  }
  return words;
}

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The nine pages of WORDS; page 5 also carries `heavy_bytes` of random hex in a comment of its
// content, which no compression makes small.
std::string pdf_with_heavy_fifth_page(std::size_t heavy_bytes) {
  std::mt19937 random(45);
  std::string noise;
  for (std::size_t i = 0; i < heavy_bytes; ++i) noise += "0123456789abcdef"[random() % 16];
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (std::size_t n = 0; n < WORDS.size(); ++n) {
    const std::size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(page + 1) + " 0 R >>");
    std::string content = "BT /F1 24 Tf 72 760 Td (Seite " + WORDS[n] + ") Tj ET";
    if (n == 4) content += "\n%" + noise;
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count 9 >>";
  return pdf_of_objects(objects);
}

// The program with the built front end, one start-up PDF, the folder dialog answering
// "PDF-Teile" and a downloads folder "Heruntergeladen" of the test's own.
class Saving {
 public:
  Saving(const std::string& pdf_name, const std::string& pdf) : target(files.path() / "PDF-Teile"), downloads(files.path() / "Heruntergeladen") {
    report = files.write(pdf_name, pdf);
    fs::create_directories(target);
    fs::create_directories(downloads);
    fs::create_directories(files.path() / "config");
    std::ofstream(files.path() / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << downloads.string() << "\"\n";
  }

  DesktopProgram& start() {
    program.emplace(ProgramOptions{.binary = TORMELBROOK_APP_E2E_PROGRAM,
                                   .arguments = {report.string()},
                                   .environment = {{"TORMELBROOK_TEST_FOLDER_CHOICE", target.string()},
                                                   {"TORMELBROOK_TEST_FOLDER_CHOICE_LOG", (files.path() / "dialogs.log").string()},
                                                   {"XDG_CONFIG_HOME", (files.path() / "config").string()}}});
    EXPECT_TRUE(eventually([&] { return program->execute("return document.querySelectorAll('section[data-page-index]').length") != 0; }))
        << program->standard_error();
    return *program;
  }

  // Into the organizer's split mode, parts 1–4, 5–7 and 8–9, all saved into the folder; answers
  // once the save has ended.
  void save_three_parts() {
    ASSERT_TRUE(program->click("Alle Seiten / Aufteilen")) << program->standard_error();
    ASSERT_TRUE(program->click("PDF aufteilen")) << program->standard_error();
    ASSERT_TRUE(program->click("Teilen: Nach Seite 7 einen neuen Teil beginnen")) << program->standard_error();
    ASSERT_TRUE(program->click("Alle 3 Teile in Ordner speichern")) << program->standard_error();
    ASSERT_TRUE(eventually([&] {
      const std::string status = program->status_line();
      return status.starts_with("Fertig!") || status == "Aufteilen fehlgeschlagen.";
    })) << program->status_line() << "\n" << program->standard_error();
  }

  // Turns page 1 and presses "Speichern"; answers once the save has ended.
  void save_a_copy() {
    ASSERT_TRUE(program->click("Drehen")) << program->standard_error();
    ASSERT_TRUE(program->click("Speichern", ".topbar")) << program->standard_error();
    ASSERT_TRUE(eventually([&] {
      const std::string text = program->status_line();
      return text.starts_with("Als neue Kopie gespeichert") || text == "Vorgang fehlgeschlagen.";
    })) << program->standard_error();
  }

  std::string notice() {
    json text = program->execute("return document.querySelector('.notice-banner')?.textContent ?? ''");
    return text.is_string() ? text.get<std::string>() : "";
  }

  TemporaryFolder files;
  fs::path target;
  fs::path downloads;
  fs::path report;
  std::optional<DesktopProgram> program;
};

}  // namespace

TEST(SplitSave, AllThreePartsGoIntoTheChosenFolder) {
  Saving saving("Bericht.pdf", pdf_with_words(WORDS));
  saving.start();
  saving.save_three_parts();

  EXPECT_EQ(saving.program->status_line(),
            "Fertig! 3 einzelne PDF-Dateien im Ordner „PDF-Teile“ gespeichert. Ihr Original blieb unverändert.");
  EXPECT_EQ(names_in(saving.target), (std::vector<std::string>{"Bericht-Teil-1-Seiten-1-4.pdf", "Bericht-Teil-2-Seiten-5-7.pdf",
                                                                "Bericht-Teil-3-Seiten-8-9.pdf"}));
  EXPECT_EQ(page_words(saving.target / "Bericht-Teil-1-Seiten-1-4.pdf"), (std::vector<std::string>{"EINS", "ZWEI", "DREI", "VIER"}));
  EXPECT_EQ(page_words(saving.target / "Bericht-Teil-2-Seiten-5-7.pdf"), (std::vector<std::string>{"FUENF", "SECHS", "SIEBEN"}));
  EXPECT_EQ(page_words(saving.target / "Bericht-Teil-3-Seiten-8-9.pdf"), (std::vector<std::string>{"ACHT", "NEUN"}));
  // One folder dialog for all three, and the opened file untouched.
  EXPECT_EQ(read_file(saving.files.path() / "dialogs.log"), "Zielordner für die PDF-Teile wählen|Hier speichern|owner\n");
  EXPECT_EQ(read_file(saving.report), pdf_with_words(WORDS));
}

// Linux allows a line feed or a carriage return in a file's name. A copy or a part of such a file
// is written under the name with "_" in its place; the window stays on its page and still closes.
class ALineBreakInTheName : public ::testing::TestWithParam<std::string> {};

TEST_P(ALineBreakInTheName, IsSavedUnderAPlainNameAndTheWindowStaysItsOwn) {
  Saving saving("zeile" + GetParam() + "zwei.pdf", pdf_with_words(WORDS));
  DesktopProgram& program = saving.start();

  saving.save_a_copy();
  EXPECT_EQ(program.status_line(),
            "Als neue Kopie gespeichert: „zeile_zwei-Kopie.pdf“ im Ordner „Heruntergeladen“. Ihr Original blieb unverändert.")
      << saving.notice();
  EXPECT_EQ(names_in(saving.downloads), (std::vector<std::string>{"zeile_zwei-Kopie.pdf"}));
  EXPECT_EQ(page_words(saving.downloads / "zeile_zwei-Kopie.pdf").size(), WORDS.size());

  saving.save_three_parts();
  EXPECT_EQ(names_in(saving.target), (std::vector<std::string>{"zeile_zwei-Teil-1-Seiten-1-4.pdf", "zeile_zwei-Teil-2-Seiten-5-7.pdf",
                                                                "zeile_zwei-Teil-3-Seiten-8-9.pdf"}));
  EXPECT_TRUE(program.execute("return location.href").get<std::string>().starts_with("tormelbrook://tormelbrook.localhost/"));

  program.close_window_like_a_user();
  EXPECT_EQ(program.wait_for_exit(), 0) << program.standard_error();
}

INSTANTIATE_TEST_SUITE_P(SplitSave, ALineBreakInTheName, ::testing::Values("\n", "\r"),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           return info.param == "\n" ? std::string("LineFeed") : std::string("CarriageReturn");
                         });

// The folder's file system fills up during the second part: the first stays whole, nothing of
// the second is left, the third is not begun, and the notice says which were written and why not
// the rest.
TEST(SplitSave, AFullDiskLeavesOnlyWholePartsAndSaysWhy) {
  Saving saving("Bericht.pdf", pdf_with_heavy_fifth_page(400 << 10));
  SmallFileSystem small(saving.target, "size=64k");
  if (!small.ready) GTEST_SKIP() << "a tmpfs cannot be mounted here";
  DesktopProgram& program = saving.start();
  saving.save_three_parts();

  EXPECT_EQ(program.status_line(), "Aufteilen fehlgeschlagen.");
  EXPECT_EQ(saving.notice(),
            "Beim Aufteilen der PDF ist leider ein Fehler aufgetreten. Gespeichert: „Bericht-Teil-1-Seiten-1-4.pdf“. "
            "Nicht gespeichert: „Bericht-Teil-2-Seiten-5-7.pdf“, „Bericht-Teil-3-Seiten-8-9.pdf“. Die Datei konnte im "
            "Ordner „PDF-Teile“ nicht vollständig geschrieben werden; vielleicht reicht der Speicherplatz nicht aus.");
  EXPECT_EQ(names_in(saving.target), (std::vector<std::string>{"Bericht-Teil-1-Seiten-1-4.pdf"}));
  EXPECT_EQ(page_words(saving.target / "Bericht-Teil-1-Seiten-1-4.pdf"), (std::vector<std::string>{"EINS", "ZWEI", "DREI", "VIER"}));
}

// A name of 250 characters: each part's name loses characters from its middle to fit Linux's 255
// bytes, and keeps the part number and pages at its end.
TEST(SplitSave, LongNamesKeepThePartNumbers) {
  std::string name;
  while (name.size() < 250) name += "Abrechnung-";
  name.resize(250);
  Saving saving(name + ".pdf", pdf_with_words(WORDS));
  saving.start();
  saving.save_three_parts();

  const std::string start = name.substr(0, 218) + "…";
  const std::string end = name.substr(244);
  EXPECT_EQ(saving.program->status_line(),
            "Fertig! 3 einzelne PDF-Dateien im Ordner „PDF-Teile“ gespeichert. Ihr Original blieb unverändert.");
  EXPECT_EQ(names_in(saving.target),
            (std::vector<std::string>{start + end + "-Teil-1-Seiten-1-4.pdf", start + end + "-Teil-2-Seiten-5-7.pdf",
                                      start + end + "-Teil-3-Seiten-8-9.pdf"}));
  EXPECT_EQ(page_words(saving.target / (start + end + "-Teil-2-Seiten-5-7.pdf")),
            (std::vector<std::string>{"FUENF", "SECHS", "SIEBEN"}));
}

// A page that hangs with unsaved changes cannot ask about the close: a close request it has left
// unread, asked again, ends the program.
TEST(SplitSave, AHungPageWithUnsavedChangesStillLetsTheWindowClose) {
  Saving saving("Bericht.pdf", pdf_with_words(WORDS));
  DesktopProgram& program = saving.start();
  ASSERT_TRUE(program.click("Drehen")) << program.standard_error();
  ASSERT_TRUE(eventually([&] { return program.execute("return document.querySelector('.unsaved-pill') !== null") == true; }));
  // Later than WebDriver's own work after the script, which would hang too.
  program.execute("setTimeout(() => { for (;;) {} }, 1000); return null;");

  std::optional<int> ended;
  for (int request = 0; request < 20 && !ended; ++request) {
    try {
      program.close_window_like_a_user();
    } catch (const std::runtime_error&) {
      // The window went between two requests.
    }
    ended = program.wait_for_exit(std::chrono::seconds(3));
  }
  EXPECT_EQ(ended, 0) << program.standard_error();
}
