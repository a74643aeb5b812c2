#include <gtest/gtest.h>

#include <sstream>

#include "desktop_program.hpp"

using namespace tormelbrook::e2e;
namespace fs = std::filesystem;

// The organizer's split saving inside the desktop program: the built front end, the program's
// folder command, and the folder dialog answered from the test's environment.
namespace {

const std::vector<std::string> WORDS = {"EINS", "ZWEI", "DREI", "VIER", "FUENF", "SECHS", "SIEBEN", "ACHT", "NEUN"};

// A PDF whose page n shows "Seite" and the n-th word, with a correct cross-reference table.
std::string numbered_pdf(const std::vector<std::string>& words) {
  std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "",
                                   "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
  std::string kids;
  for (const auto& word : words) {
    const std::size_t page = objects.size() + 1;
    kids += std::to_string(page) + " 0 R ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 3 0 R >> >> "
                      "/Contents " + std::to_string(page + 1) + " 0 R >>");
    const std::string content = "BT /F1 24 Tf 72 760 Td (Seite " + word + ") Tj ET";
    objects.push_back("<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream");
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(words.size()) + " >>";

  std::string pdf = "%PDF-1.7\n%\xe2\xe3\xcf\xd3\n";
  std::vector<std::size_t> offsets;
  for (std::size_t index = 0; index < objects.size(); ++index) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(index + 1) + " 0 obj\n" + objects[index] + "\nendobj\n";
  }
  const std::size_t xref = pdf.size();
  pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
  for (std::size_t offset : offsets) {
    std::string number = std::to_string(offset);
    pdf += std::string(10 - number.size(), '0') + number + " 00000 n \n";
  }
  pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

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

// Clicks the button with this accessible name (its label, else its text) in the page.
void click(DesktopProgram& program, const std::string& name) {
  const std::string script = R"JS(
    const button = [...document.querySelectorAll('button, [role="tab"]')]
      .find((element) => (element.getAttribute('aria-label') ?? element.textContent.trim()) === arguments[0]);
    if (!button || button.disabled) return false;
    button.click();
    return true;
  )JS";
  ASSERT_TRUE(eventually([&] { return program.execute(script, nlohmann::json::array({name})) == true; }))
      << "no enabled button \"" << name << "\"\n" << program.standard_error();
}

std::string status_line(DesktopProgram& program) {
  nlohmann::json text = program.execute("return document.querySelector('.statusbar .status-text')?.textContent ?? ''");
  return text.is_string() ? text.get<std::string>() : "";
}

}  // namespace

TEST(SplitSave, AllThreePartsGoIntoTheChosenFolder) {
  TemporaryFolder files;
  const fs::path report = files.write("Bericht.pdf", numbered_pdf(WORDS));
  const fs::path target = files.path() / "PDF-Teile";
  fs::create_directory(target);
  DesktopProgram program({.binary = TORMELBROOK_APP_E2E_PROGRAM,
                          .arguments = {report.string()},
                          .environment = {{"TORMELBROOK_TEST_FOLDER_CHOICE", target.string()},
                                          {"TORMELBROOK_TEST_FOLDER_CHOICE_LOG", (files.path() / "dialogs.log").string()}}});

  // The start-up PDF opens in the editor; from there into the organizer's split mode.
  click(program, "Alle Seiten / Aufteilen");
  click(program, "PDF aufteilen");
  click(program, "Teilen: Nach Seite 7 einen neuen Teil beginnen");
  click(program, "Alle 3 Teile in Ordner speichern");

  const std::string done = "Fertig! 3 einzelne PDF-Dateien im Ordner „PDF-Teile“ gespeichert. Ihr Original blieb unverändert.";
  ASSERT_TRUE(eventually([&] { return status_line(program) == done; }, std::chrono::seconds(30)))
      << status_line(program) << "\n" << program.standard_error();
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
  EXPECT_EQ(read_file(report), numbered_pdf(WORDS));
}
