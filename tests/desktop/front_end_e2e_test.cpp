#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <thread>

#include "desktop_program.hpp"

using namespace tormelbrook::e2e;
namespace fs = std::filesystem;
using json = nlohmann::json;

// The shipped program with the built front end, driven as a user drives it: start-up files, the
// close question, saving a copy and the maker's links.
namespace {

std::string opened_status(int pages) {
  return std::to_string(pages) + " Seiten geöffnet – scrollen Sie in der Mitte einfach durch alle Seiten.";
}

int page_count(DesktopProgram& program) {
  json count = program.execute("return document.querySelectorAll('section[data-page-index]').length");
  return count.is_number() ? count.get<int>() : -1;
}

bool unsaved(DesktopProgram& program) {
  return program.execute("return document.querySelector('.unsaved-pill')?.textContent === 'Ungespeichert'") == true;
}

// The text of the open dialog, or nothing.
std::string dialog_text(DesktopProgram& program) {
  json text = program.execute("return document.querySelector('[role=\"dialog\"]')?.textContent ?? ''");
  return text.is_string() ? text.get<std::string>() : "";
}

std::string page_location(DesktopProgram& program) {
  return program.execute("return location.href").get<std::string>();
}

// The pages of a PDF as pdfinfo sees them: "<rotation>" for each page; qpdf must find the file sound.
std::vector<int> page_rotations(const fs::path& pdf) {
  auto [checked, report] = run_directly("/usr/bin/qpdf", {"--check", pdf.string()}, {});
  EXPECT_EQ(checked, 0) << report;
  auto [code, output] = run_directly("/usr/bin/pdfinfo", {"-f", "1", "-l", "99", pdf.string()}, {});
  EXPECT_EQ(code, 0) << output;
  std::vector<int> rotations;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    const auto at = line.find(" rot:");
    if (line.starts_with("Page ") && at != std::string::npos) rotations.push_back(std::stoi(line.substr(at + 5)));
  }
  return rotations;
}

// Vertical text in the predefined CJK character map UniJIS-UCS2-V, in an embedded TrueType font:
// without the renderer's character maps the codes mean nothing and the page stays blank.
std::string vertical_cjk_pdf() {
  std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
  const std::string font((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::string content = "BT /F1 36 Tf 150 460 Td <004100420043304230443046> Tj ET";
  return pdf_of_objects({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 500] /Resources << /Font << /F1 4 0 R >> >> /Contents 8 0 R >>",
      "<< /Type /Font /Subtype /Type0 /BaseFont /DejaVuSans /Encoding /UniJIS-UCS2-V /DescendantFonts [5 0 R] >>",
      "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
      "/Supplement 6 >> /FontDescriptor 6 0 R /CIDToGIDMap /Identity /DW 1000 >>",
      "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 4 /FontBBox [-1021 -463 1793 1232] /ItalicAngle 0 "
      "/Ascent 928 /Descent -236 /CapHeight 729 /StemV 80 /FontFile2 7 0 R >>",
      "<< /Length " + std::to_string(font.size()) + " /Length1 " + std::to_string(font.size()) + " >>\nstream\n" + font +
          "\nendstream",
      "<< /Length " + std::to_string(content.size()) + " >>\nstream\n" + content + "\nendstream",
  });
}

// True once the first page's canvas holds dark pixels.
bool first_page_has_ink(DesktopProgram& program) {
  return program.execute(R"JS(
    const canvas = document.querySelector('section[data-page-index="0"] .document-canvas');
    if (!canvas || canvas.width === 0) return false;
    const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
    return data.some((value, index) => index % 4 === 0 && value < 128);
  )JS") == true;
}

}  // namespace

TEST(FrontEnd, APageThatNeedsTheRenderersCharacterMapsDrawsFromTheEmbeddedFiles) {
  TemporaryFolder files;
  const fs::path japanese = files.write("Japanisch.pdf", vertical_cjk_pdf());
  DesktopProgram program({.binary = TORMELBROOK_SHIPPED_PROGRAM, .arguments = {japanese.string()}});
  ASSERT_TRUE(eventually([&] { return page_count(program) == 1; })) << program.standard_error();
  EXPECT_TRUE(eventually([&] { return first_page_has_ink(program); })) << program.status_line();
}

TEST(FrontEnd, OpensTheStartupPdfsOnceAsOneDocument) {
  TemporaryFolder files;
  const fs::path first = files.write("Erste.pdf", pdf_with_words({"EINS"}));
  const fs::path second = files.write("Zweite.pdf", pdf_with_words({"ZWEI", "DREI"}));
  DesktopProgram program({.binary = TORMELBROOK_SHIPPED_PROGRAM, .arguments = {first.string(), second.string()}});

  ASSERT_TRUE(eventually([&] { return program.status_line() == opened_status(3); }))
      << program.status_line() << "\n" << program.standard_error();
  // The status comes with the document; its sheets follow once the stage has its size.
  EXPECT_TRUE(eventually([&] { return page_count(program) == 3; })) << page_count(program);
  EXPECT_TRUE(unsaved(program)) << "two files make one new page list";

  // A reload starts the page afresh, and the program has nothing more to hand over.
  program.execute("location.reload(); return null;");
  ASSERT_TRUE(eventually([&] { return program.status_line() == "Bereit – wählen Sie eine Aufgabe aus."; }))
      << program.status_line();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(program.status_line(), "Bereit – wählen Sie eine Aufgabe aus.");
  EXPECT_EQ(page_count(program), 0);
  EXPECT_TRUE(program.running());
}

TEST(FrontEnd, ClosingWithUnsavedChangesAsksFirst) {
  TemporaryFolder files;
  const fs::path report = files.write("Bericht.pdf", pdf_with_words({"EINS", "ZWEI"}));
  DesktopProgram program({.binary = TORMELBROOK_SHIPPED_PROGRAM, .arguments = {report.string()}});
  ASSERT_TRUE(eventually([&] { return page_count(program) == 2; })) << program.standard_error();
  EXPECT_FALSE(unsaved(program)) << "one file opened as it is";

  ASSERT_TRUE(program.click("Drehen"));
  ASSERT_TRUE(eventually([&] { return unsaved(program); })) << program.status_line();

  const std::string question = "Ungespeicherte Änderungen – trotzdem schließen?";
  program.close_window_like_a_user();
  ASSERT_TRUE(eventually([&] { return dialog_text(program).find(question) != std::string::npos; }))
      << "no question: " << dialog_text(program);
  ASSERT_TRUE(program.click("Weiter bearbeiten", "[role=\"dialog\"]"));
  ASSERT_TRUE(eventually([&] { return dialog_text(program).empty(); }));
  std::this_thread::sleep_for(std::chrono::seconds(1));
  EXPECT_TRUE(program.running()) << "declined: the window stays";
  EXPECT_TRUE(unsaved(program));

  program.close_window_like_a_user();
  ASSERT_TRUE(eventually([&] { return dialog_text(program).find(question) != std::string::npos; }));
  // The program may end before WebDriver hears back: its end is the answer.
  program.click("Trotzdem schließen", "[role=\"dialog\"]");
  EXPECT_EQ(program.wait_for_exit(), 0) << program.standard_error();
  EXPECT_EQ(read_file(report), pdf_with_words({"EINS", "ZWEI"})) << "the opened file is never written";
}

// The shipped program with a downloads folder of the test's own (XDG user dirs) and one start-up
// file, ready to save a turned copy with "Speichern".
class SingleSave {
 public:
  explicit SingleSave(const std::string& pdf_name = "Bericht.pdf", const std::string& folder_name = "Heruntergeladen")
      : downloads(files.path() / folder_name) {
    report = files.write(pdf_name, pdf_with_words({"EINS", "ZWEI"}));
    fs::create_directories(files.path() / "config");
    std::ofstream(files.path() / "config" / "user-dirs.dirs") << "XDG_DOWNLOAD_DIR=\"" << downloads.string() << "\"\n";
  }

  // Starts the program, turns page 1 and presses "Speichern"; answers once the save has ended.
  DesktopProgram& save() {
    program.emplace(ProgramOptions{.binary = TORMELBROOK_SHIPPED_PROGRAM,
                                   .arguments = {report.string()},
                                   .environment = {{"XDG_CONFIG_HOME", (files.path() / "config").string()}}});
    EXPECT_TRUE(eventually([&] { return page_count(*program) == 2; })) << program->standard_error();
    EXPECT_TRUE(program->click("Drehen"));
    EXPECT_TRUE(eventually([&] { return unsaved(*program); }));
    EXPECT_TRUE(program->click("Speichern", ".topbar"));
    // The save has ended once the status says how.
    EXPECT_TRUE(eventually(
        [&] {
          const std::string status = program->status_line();
          return status.starts_with("Als neue Kopie gespeichert") || status == "Vorgang fehlgeschlagen.";
        }))
        << program->status_line();
    return *program;
  }

  std::string notice() {
    json text = program->execute("return document.querySelector('.notice-banner')?.textContent ?? ''");
    return text.is_string() ? text.get<std::string>() : "";
  }

  TemporaryFolder files;
  fs::path downloads;
  fs::path report;
  std::optional<DesktopProgram> program;
};

// Whole once it ends with the end-of-file marker (and at most a line break after it).
bool whole_pdf(const fs::path& file) {
  const std::string bytes = read_file(file);
  return bytes.starts_with("%PDF-") && bytes.find("%%EOF", bytes.size() < 8 ? 0 : bytes.size() - 8) != std::string::npos;
}

TEST(FrontEnd, SavingWritesTheCopyIntoTheDownloadsFolderBesideWhatIsThere) {
  SingleSave save;
  fs::create_directories(save.downloads);
  std::ofstream(save.downloads / "Bericht-Kopie.pdf") << "eine ältere Kopie";
  DesktopProgram& program = save.save();

  // The status names the file that was really written, under its free name, and its folder.
  EXPECT_EQ(program.status_line(),
            "Als neue Kopie gespeichert: „Bericht-Kopie (2).pdf“ im Ordner „Heruntergeladen“. Ihr Original blieb unverändert.");
  const fs::path copy = save.downloads / "Bericht-Kopie (2).pdf";
  ASSERT_TRUE(whole_pdf(copy)) << program.standard_error();
  EXPECT_EQ(page_rotations(copy), (std::vector<int>{90, 0}));
  EXPECT_EQ(read_file(save.downloads / "Bericht-Kopie.pdf"), "eine ältere Kopie");
  EXPECT_EQ(std::distance(fs::directory_iterator(save.downloads), {}), 2);
  EXPECT_FALSE(fs::exists(program.home() / "Downloads")) << "the XDG downloads folder, not a fixed one";
  EXPECT_FALSE(unsaved(program)) << "saved: nothing is unsaved any more";
}

// A copy of a file named with 123 "ä" has a name of 256 bytes, one more than Linux takes: it is
// saved all the same, the middle of its name shortened, "-Kopie" and ".pdf" kept.
TEST(FrontEnd, ACopyWhoseNameIsTooLongIsSavedUnderAShortenedName) {
  std::string umlauts;
  for (int i = 0; i < 123; ++i) umlauts += "ä";
  SingleSave save(umlauts + ".pdf");
  fs::create_directories(save.downloads);
  DesktopProgram& program = save.save();
  std::string shortened;
  for (int i = 0; i < 100; ++i) shortened += "ä";
  shortened += "…";
  for (int i = 0; i < 18; ++i) shortened += "ä";
  shortened += "-Kopie.pdf";
  EXPECT_EQ(program.status_line(),
            "Als neue Kopie gespeichert: „" + shortened + "“ im Ordner „Heruntergeladen“. Ihr Original blieb unverändert.");
  EXPECT_TRUE(whole_pdf(save.downloads / shortened));
  EXPECT_FALSE(unsaved(program));
}

// A save that writes nothing says so: the save's failure sentence with why, and the document
// stays unsaved, so closing still asks.
struct FailedSave {
  const char* what;
  std::string mount_options;  // empty: no file system of its own
  std::string reason;
};

class ASaveThatCannotWrite : public ::testing::TestWithParam<FailedSave> {};

TEST_P(ASaveThatCannotWrite, SaysWhyAndKeepsTheChangesUnsaved) {
  const FailedSave& c = GetParam();
  SingleSave save;
  std::optional<SmallFileSystem> mounted;
  if (!c.mount_options.empty()) {
    mounted.emplace(save.downloads, c.mount_options);
    if (!mounted->ready) GTEST_SKIP() << "a tmpfs cannot be mounted here";
    // Filled to the last byte: a new file can be made, but nothing written into it.
    if (c.mount_options.starts_with("size=")) std::ofstream(save.downloads / "voll.bin") << std::string(64 << 10, 'v');
  }
  DesktopProgram& program = save.save();
  EXPECT_EQ(save.notice(), "Die neue PDF-Kopie konnte leider nicht erstellt werden. " + c.reason);
  EXPECT_EQ(program.status_line(), "Vorgang fehlgeschlagen.");
  EXPECT_TRUE(unsaved(program)) << "nothing was saved";
  if (fs::exists(save.downloads)) {
    for (const auto& entry : fs::directory_iterator(save.downloads)) {
      EXPECT_EQ(entry.path().filename(), "voll.bin") << "nothing of the copy is left";
    }
  }
  // Closing still asks, as the changes are not saved anywhere.
  program.close_window_like_a_user();
  EXPECT_TRUE(eventually([&] { return dialog_text(program).find("Ungespeicherte Änderungen") != std::string::npos; }));
}

INSTANTIATE_TEST_SUITE_P(
    FrontEnd, ASaveThatCannotWrite,
    ::testing::Values(FailedSave{"MissingFolder", "", "Der Download-Ordner „Heruntergeladen“ ist nicht vorhanden."},
                      FailedSave{"ReadOnlyFolder", "ro,size=1m", "Im Download-Ordner „Heruntergeladen“ fehlen Schreibrechte."},
                      FailedSave{"FullFileSystem", "size=64k",
                                 "Die Datei konnte im Download-Ordner „Heruntergeladen“ nicht vollständig geschrieben "
                                 "werden; vielleicht reicht der Speicherplatz nicht aus."}),
    [](const ::testing::TestParamInfo<FailedSave>& info) { return std::string(info.param.what); });

TEST(FrontEnd, MakerLinksOpenOutsideAndOtherLinksGoNowhere) {
  TemporaryFolder tools;
  // Stands in for the system's opener and records what it was given.
  tools.write("xdg-open", "#!/bin/sh\nprintf '%s\\n' \"$1\" >> \"$(dirname \"$0\")/opened\"\n");
  fs::permissions(tools.path() / "xdg-open", fs::perms::owner_all);
  DesktopProgram program(
      {.binary = TORMELBROOK_SHIPPED_PROGRAM, .environment = {{"PATH", tools.path().string() + ":/usr/bin:/bin"}}});
  ASSERT_TRUE(eventually([&] { return program.status_line() == "Bereit – wählen Sie eine Aufgabe aus."; }));
  const std::string start = page_location(program);

  ASSERT_TRUE(program.click("Impressum"));
  EXPECT_TRUE(eventually([&] { return read_file(tools.path() / "opened") == "https://www.tormelbrook.example/impressum.html\n"; }))
      << read_file(tools.path() / "opened");

  // Links to anywhere else, in the view or in a new one, are not followed and not handed out.
  program.execute(R"JS(
    for (const [text, target] of [['Anderswo', ''], ['Anderswo neu', '_blank']]) {
      const link = document.createElement('a');
      link.href = 'https://anderswo.example/seite.html';
      link.textContent = text;
      if (target) link.target = target;
      document.querySelector('main, #root, body').prepend(link);
    }
    return null;
  )JS");
  ASSERT_TRUE(program.click("Anderswo"));
  ASSERT_TRUE(program.click("Anderswo neu"));
  std::this_thread::sleep_for(std::chrono::seconds(2));
  EXPECT_EQ(page_location(program), start);
  EXPECT_EQ(program.command("GET", "/window/handles").size(), 1u);
  EXPECT_EQ(read_file(tools.path() / "opened"), "https://www.tormelbrook.example/impressum.html\n");
  EXPECT_EQ(program.status_line(), "Bereit – wählen Sie eine Aufgabe aus.");
}
