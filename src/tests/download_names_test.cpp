#include <gtest/gtest.h>

#include <fstream>

#include "lib/download_names.hpp"
#include "test_support.hpp"

using namespace tormelbrook;
namespace fs = std::filesystem;

TEST(DownloadFileName, KeepsTheLastComponentWithoutControlCharacters) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"Bericht.pdf", "Bericht.pdf"},
      {"../geheim/Bericht.pdf", "Bericht.pdf"},
      {"C:\\Temp\\Bericht.pdf", "Bericht.pdf"},
      {"Be\tricht\x7f.pdf", "Bericht.pdf"},
      {"..", "Download"},
      {"ordner/", "Download"},
      {"", "Download"},
  };
  for (const auto& [suggested, name] : cases) EXPECT_EQ(download_file_name(suggested), name) << suggested;
}

TEST(ReserveFreeFile, NumbersBeforeTheLastDotAndNeverTouchesAFile) {
  struct Case {
    std::string name;
    std::vector<std::string> existing;
    std::string reserved;
  };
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
    for (const std::string& name : c.existing) std::ofstream(temp.path() / name) << "alt";
    const std::optional<fs::path> reserved = reserve_free_file(temp.path(), c.name);
    ASSERT_TRUE(reserved);
    EXPECT_EQ(*reserved, temp.path() / c.reserved);
    EXPECT_EQ(fs::file_size(*reserved), 0u);
    for (const std::string& name : c.existing) EXPECT_EQ(fs::file_size(temp.path() / name), 3u);
  }
  test_files::TemporaryFolder temp;
  EXPECT_FALSE(reserve_free_file(temp.path() / "fehlt", "Bericht.pdf"));
}
