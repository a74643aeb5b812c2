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

TEST(ReplaceNameControlCharacters, Table) {
  const std::vector<NameCase> cases = {
      {"zeile\nzwei.pdf", "zeile_zwei.pdf"},
      {"zeile\rzwei.pdf", "zeile_zwei.pdf"},
      {"\r\n", "__"},
      {"tab\there\x7f\u0085\u009f", "tab_here___"},
      {"a\u2028b\u2029c\u202Ed", "a_b_c_d"},
      {"Größe é€😀 a/b:c", "Größe é€😀 a/b:c"},
      {"a\xff", "a\uFFFD"},
  };
  for (const NameCase& c : cases) EXPECT_EQ(replace_name_control_characters(c.name), c.expected) << c.name;
}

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
      {nbsp + "Bericht" + ideographic, "Bericht.pdf"},
      {"é€😀", "é€😀.pdf"},
      // DEL, the C1 controls (NEL too, although it is white space) and the directional
      // formatting characters are controls as well: "\u202Egnp.pdf" would show as "fdp.png".
      {"a\x7f" "b", "a_b.pdf"},
      {"a\u0080b\u009f", "a_b_.pdf"},
      {nel + "Bericht" + nel, "_Bericht_.pdf"},
      {"\u202Egnp.pdf", "_gnp.pdf"},
      {"\u202Aa\u202Bb\u202Cc\u202Dd", "_a_b_c_d.pdf"},
      {"\u2066a\u2067b\u2068c\u2069", "_a_b_c_.pdf"},
      {"\u200Ea\u200Fb\u061C", "_a_b_.pdf"},
      {"\u200Bzero\u2060width", "\u200Bzero\u2060width.pdf"},
      // The line and paragraph separators break a line as LF does, also at the ends.
      {"zeile\u2028zwei\u2029", "zeile_zwei_.pdf"},
      // Trimming, until no white space or dot is left at either end: a leading dot would hide
      // the file on Linux.
      {". . . x", "x.pdf"},
      {" . . . Rechnung.pdf", "Rechnung.pdf"},
      {". " + nbsp + ". .Rechnung. . ", "Rechnung.pdf"},
      {"  ..Bericht..  ", "Bericht.pdf"},
      {".bashrc", "bashrc.pdf"},
      {repeat("a", 139) + " . . .", repeat("a", 139) + ".pdf"},
      // Length is left whole: the part number at the end of a long name must survive.
      {repeat("a", 240) + "-Teil-2-Seiten-4-6.pdf", repeat("a", 240) + "-Teil-2-Seiten-4-6.pdf"},
      {repeat("😀", 150) + ".pdf", repeat("😀", 150) + ".pdf"},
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
