#include <gtest/gtest.h>

#include <sstream>

#include "desktop_program.hpp"

using namespace tormelbrook::e2e;
namespace fs = std::filesystem;

// The organizer's split saving inside the desktop program: the built front end, the program's
// folder command, and the folder dialog answered from the test's environment.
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

}  // namespace

TEST(SplitSave, AllThreePartsGoIntoTheChosenFolder) {
  TemporaryFolder files;
  const fs::path report = files.write("Bericht.pdf", pdf_with_words(WORDS));
  const fs::path target = files.path() / "PDF-Teile";
  fs::create_directory(target);
  DesktopProgram program({.binary = TORMELBROOK_APP_E2E_PROGRAM,
                          .arguments = {report.string()},
                          .environment = {{"TORMELBROOK_TEST_FOLDER_CHOICE", target.string()},
                                          {"TORMELBROOK_TEST_FOLDER_CHOICE_LOG", (files.path() / "dialogs.log").string()}}});

  // The start-up PDF opens in the editor; from there into the organizer's split mode.
  ASSERT_TRUE(program.click("Alle Seiten / Aufteilen")) << program.standard_error();
  ASSERT_TRUE(program.click("PDF aufteilen")) << program.standard_error();
  ASSERT_TRUE(program.click("Teilen: Nach Seite 7 einen neuen Teil beginnen")) << program.standard_error();
  ASSERT_TRUE(program.click("Alle 3 Teile in Ordner speichern")) << program.standard_error();

  const std::string done = "Fertig! 3 einzelne PDF-Dateien im Ordner „PDF-Teile“ gespeichert. Ihr Original blieb unverändert.";
  ASSERT_TRUE(eventually([&] { return program.status_line() == done; }))
      << program.status_line() << "\n" << program.standard_error();
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(target)) written.push_back(entry.path().filename().string());
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"Bericht-Teil-1-Seiten-1-4.pdf", "Bericht-Teil-2-Seiten-5-7.pdf",
                                               "Bericht-Teil-3-Seiten-8-9.pdf"}));
  EXPECT_EQ(page_words(target / "Bericht-Teil-1-Seiten-1-4.pdf"), (std::vector<std::string>{"EINS", "ZWEI", "DREI", "VIER"}));
  EXPECT_EQ(page_words(target / "Bericht-Teil-2-Seiten-5-7.pdf"), (std::vector<std::string>{"FUENF", "SECHS", "SIEBEN"}));
  EXPECT_EQ(page_words(target / "Bericht-Teil-3-Seiten-8-9.pdf"), (std::vector<std::string>{"ACHT", "NEUN"}));
  // One folder dialog for all three, and the opened file untouched.
  EXPECT_EQ(read_file(files.path() / "dialogs.log"), "Zielordner für die PDF-Teile wählen|Hier speichern|owner\n");
  EXPECT_EQ(read_file(report), pdf_with_words(WORDS));
}
