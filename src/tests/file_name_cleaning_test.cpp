#include <gtest/gtest.h>

#include <string>

#include "lib/file_name_cleaning.hpp"

using namespace tormelbrook;

namespace {

std::string repeat(const std::string& piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

struct NameCase {
  std::string name;
  std::string expected;
};

}  // namespace

TEST(CleanPdfFileName, Table) {
  const std::string nbsp = "\u00a0", nel = "\u0085", ideographic = "\u3000";
  const std::vector<NameCase> cases = {
      // Nothing usable left.
      {"", "Dokument.pdf"},
      {"Ordner/", "Dokument.pdf"},
      {".pdf", "Dokument.pdf"},
      {".PdF", "Dokument.pdf"},
      {"   ", "Dokument.pdf"},
      {"...", "Dokument.pdf"},
      {" . . ", "Dokument.pdf"},
      {nbsp + ".." + ideographic, "Dokument.pdf"},
      // Paths.
      {"a/b\\c.pdf", "c.pdf"},
      {"C:\\Users\\anna\\Bericht.pdf", "Bericht.pdf"},
      {"../../etc/passwd", "passwd.pdf"},
      {"..", "Dokument.pdf"},
      {"\\\\server\\share\\x", "x.pdf"},
      // The ending.
      {"Bericht.PDF", "Bericht.pdf"},
      {"Bericht.pdf.pdf", "Bericht.pdf.pdf"},
      {"Bericht.pdf ", "Bericht.pdf.pdf"},
      {"Bericht .pdf", "Bericht.pdf"},
      {"Bericht.pdf.", "Bericht.pdf.pdf"},
      {"Bericht.txt", "Bericht.txt.pdf"},
      {"Größe", "Größe.pdf"},
      {"x.pd\u0130", "x.pd\u0130.pdf"},
      // Replaced characters.
      {"a:b?c*d", "a_b_c_d.pdf"},
      {"\"<>|", "____.pdf"},
      {"\tBericht", "_Bericht.pdf"},
      {"Zeile\nZwei\r", "Zeile_Zwei_.pdf"},
      {std::string("a\0b", 3), "a_b.pdf"},
      {" Bericht", "Bericht.pdf"},
      {nbsp + "Bericht" + nel, "Bericht.pdf"},
      {"\x7f" "é€😀", "\x7f" "é€😀.pdf"},
      // Trimming.
      {". . . x", ". x.pdf"},
      {"  ..Bericht..  ", "Bericht.pdf"},
      // Length.
      {repeat("a", 200), repeat("a", 140) + ".pdf"},
      {repeat("a", 139) + " " + repeat("b", 10), repeat("a", 139) + ".pdf"},
      {repeat("a", 139) + "." + repeat("b", 10), repeat("a", 139) + ".pdf"},
      {repeat("ä", 140), repeat("ä", 140) + ".pdf"},
      {repeat("ä", 141), repeat("ä", 140) + ".pdf"},
      {repeat("😀", 150) + ".pdf", repeat("😀", 140) + ".pdf"},
      // Device names.
      {"con", "con_Datei.pdf"},
      {"COM1.pdf", "COM1_Datei.pdf"},
      {"LPT9 ", "LPT9_Datei.pdf"},
      {"nul.", "nul_Datei.pdf"},
      {"aux/prn", "prn_Datei.pdf"},
      {"COM0", "COM0.pdf"},
      {"COM10", "COM10.pdf"},
      {"CON.txt", "CON.txt.pdf"},
      {"CONSOLE", "CONSOLE.pdf"},
      // Malformed UTF-8 cannot arrive through JSON; it still gives a usable name.
      {"a\xff" "b", "a\uFFFDb.pdf"},
  };
  for (const NameCase& c : cases) {
    EXPECT_EQ(clean_pdf_file_name(c.name), c.expected) << "name: " << c.name;
  }
}
