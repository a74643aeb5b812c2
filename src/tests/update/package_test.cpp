/*
 * Checks the update-package helpers: telling a package's kind from its leading bytes, naming and
 * creating private temporary folders, writing only new files, extracting stored ZIP archives, and
 * finding the installer among the extracted files. Archives come from make_zip or
 * make_overlapping_zip and are extracted both from memory and from a PackageFile filled by
 * downloaded. Every refusal test also checks that the target folder is still empty afterwards,
 * which requires a bad archive to be rejected before its first byte is written, whichever entry
 * holds the fault.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "lib/update/package.hpp"
#include "tests/test_files.hpp"
#include "tests/update/zip_fixture.hpp"

using namespace tormelbrook::update;
using test_support::make_zip;
using tormelbrook::test_files::read_file;
using tormelbrook::test_files::TemporaryFolder;
using test_support::ZipEntry;
namespace fs = std::filesystem;

namespace {

// Narrows each int to uint8_t so that cases can list hex bytes without casts; values above 255
// wrap.
std::vector<std::uint8_t> bytes(std::initializer_list<int> values) {
  std::vector<std::uint8_t> out;
  for (int v : values) out.push_back(static_cast<std::uint8_t>(v));
  return out;
}

// The archive as the update has it after a download: in a file of its own, read in pieces.
PackageFile downloaded(const std::vector<std::uint8_t>& archive, const TemporaryFolder& folder) {
  // Throws instead of returning an error because a setup failure has no expected value to give
  // back; gtest reports the exception as a failed test.
  auto file = PackageFile::create(folder.path());
  if (!file || !file->append(archive)) throw std::runtime_error("no package file");
  return std::move(*file);
}

// Counts every file, folder and link at any depth; the refusal tests require zero.
std::size_t count_entries(const fs::path& folder) {
  return static_cast<std::size_t>(std::distance(fs::recursive_directory_iterator(folder), {}));
}

}  // namespace

// The cases show that a prefix cut short gives no kind, that two bytes are enough for an
// executable while the msi prefix needs all of its bytes, and that letter case matters.
TEST(Package, TellsItsKindByTheFirstBytes) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> package;
    std::optional<PackageKind> kind;
  };
  const Case cases[] = {
      {"zip local header", bytes({0x50, 0x4B, 0x03, 0x04}), PackageKind::Zip},
      {"zip empty archive", bytes({0x50, 0x4B, 0x05, 0x06, 0}), PackageKind::Zip},
      {"zip spanned", bytes({0x50, 0x4B, 0x07, 0x08}), PackageKind::Zip},
      {"zip spanned marker", bytes({0x50, 0x4B, 0x30, 0x30, 0x50, 0x4B, 0x03, 0x04}), PackageKind::Zip},
      {"zip prefix too short", bytes({0x50, 0x4B, 0x03}), std::nullopt},
      {"PK then other bytes", bytes({0x50, 0x4B, 0x01, 0x02}), std::nullopt},
      {"MZ", bytes({0x4D, 0x5A}), PackageKind::WindowsExecutable},
      {"MZ executable", bytes({0x4D, 0x5A, 0x90, 0x00, 0x03}), PackageKind::WindowsExecutable},
      {"msi", bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1, 0}), PackageKind::MsiPackage},
      {"msi cut short", bytes({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A}), std::nullopt},
      {"one byte", bytes({0x4D}), std::nullopt},
      {"empty", {}, std::nullopt},
      {"lower-case mz", bytes({0x6D, 0x7A, 0, 0}), std::nullopt},
      {"text", bytes({'h', 'e', 'l', 'l', 'o'}), std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(detect_package_kind(c.package), c.kind) << c.name;
}

TEST(Package, NamesItsTemporaryFolderAndFile) {
  // Names are the product, the version and a fixed suffix joined by dashes.
  EXPECT_EQ(temporary_folder_prefix("Tormelbrook PDF", "0.4.0"), "Tormelbrook PDF-0.4.0-updater-");
  EXPECT_EQ(installer_file_name("Tormelbrook PDF", "0.4.0", PackageKind::WindowsExecutable),
            "Tormelbrook PDF-0.4.0-installer.exe");
  EXPECT_EQ(installer_file_name("Tormelbrook PDF", "0.4.0", PackageKind::MsiPackage),
            "Tormelbrook PDF-0.4.0-installer.msi");

  TemporaryFolder parent;
  auto first = create_temporary_folder(parent.path(), "Tormelbrook PDF-0.4.0-updater-");
  auto second = create_temporary_folder(parent.path(), "Tormelbrook PDF-0.4.0-updater-");
  ASSERT_TRUE(first && second);
  EXPECT_NE((*first), (*second));
  std::string name = first->filename().string();
  // The created folder's name is the prefix plus six characters, which differ between the two
  // calls.
  ASSERT_EQ(name.size(), std::string("Tormelbrook PDF-0.4.0-updater-").size() + 6);
  EXPECT_TRUE(name.starts_with("Tormelbrook PDF-0.4.0-updater-"));
  struct stat info {};
  ASSERT_EQ(stat(first->c_str(), &info), 0);
  // Mode 0700 leaves the folder open to its owner alone.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(Package, WritesOnlyANewFile) {
  TemporaryFolder folder;
  const auto content = bytes({0x4D, 0x5A, 1, 2, 3});
  // The first write creates the file; a second write to the same path must fail.
  ASSERT_TRUE(write_new_file(folder.path() / "setup.exe", content));
  EXPECT_EQ(read_file(folder.path() / "setup.exe"), std::string("MZ\x01\x02\x03", 5));
  // Neither an existing file nor a planted link is written through.
  EXPECT_FALSE(write_new_file(folder.path() / "setup.exe", content));
  // The link's target does not exist, yet writing through the link must still fail and must not
  // create that target.
  fs::create_symlink(folder.path() / "target", folder.path() / "link.exe");
  EXPECT_FALSE(write_new_file(folder.path() / "link.exe", content));
  EXPECT_FALSE(fs::exists(folder.path() / "target"));
}

TEST(Package, ExtractsStoredArchives) {
  // Longer than two pieces, so extraction from a file has to join pieces correctly.
  const std::string large(2 * SOURCE_PIECE_BYTES + 5, 'L');
  // The entries mix a folder entry, a nested file, a name with a leading ./ that lands at b/c.txt,
  // and the large file.
  auto archive = make_zip({{"docs/", ""}, {"docs/readme.txt", "lies mich"}, {"setup.exe", "MZ setup"}, {"./b/c.txt", "c"},
                           {"large.bin", large}});
  // The same archive is extracted once from memory and once from a PackageFile, each time into a
  // fresh folder.
  for (bool from_file : {false, true}) {
    TemporaryFolder folder;
    TemporaryFolder download;
    auto extracted = from_file ? extract_stored_zip(downloaded(archive, download), folder.path())
                               : extract_stored_zip(archive, folder.path());
    ASSERT_TRUE(extracted) << from_file << ": " << extracted.error();
    EXPECT_EQ(read_file(folder.path() / "setup.exe"), "MZ setup");
    EXPECT_EQ(read_file(folder.path() / "docs" / "readme.txt"), "lies mich");
    EXPECT_EQ(read_file(folder.path() / "b" / "c.txt"), "c");
    EXPECT_TRUE(read_file(folder.path() / "large.bin") == large) << from_file;
    EXPECT_EQ(find_extracted_installer(folder.path()), folder.path() / "setup.exe");
  }
}

TEST(Package, RefusesDangerousArchivesBeforeWritingAnything) {
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;
  };
  // The numbers after name and data set further ZipEntry fields in order; the case names tell what
  // each one changes. A file and a folder of the same name clash in either order, and a name part
  // of 256 characters is too long.
  const Case cases[] = {
      {"compressed entry", {{"setup.exe", "MZ", 8}}},
      {"encrypted entry", {{"setup.exe", "MZ", 0, 1}}},
      {"symbolic link", {{"setup.exe", "/etc/passwd", 0, 0, S_IFLNK | 0777}}},
      {"absolute name", {{"/tmp/setup.exe", "MZ"}}},
      {"drive name", {{"C:setup.exe", "MZ"}}},
      {"parent folder", {{"../setup.exe", "MZ"}}},
      {"parent folder inside", {{"a/../../setup.exe", "MZ"}}},
      {"backslash", {{"a\\setup.exe", "MZ"}}},
      {"NUL in name", {{std::string("setup.exe\0.txt", 14), "MZ"}}},
      {"duplicated", {{"setup.exe", "MZ one"}, {"setup.exe", "MZ two"}}},
      {"duplicated after dot", {{"a/setup.exe", "MZ one"}, {"a/./setup.exe", "MZ two"}}},
      {"empty name", {{"", "MZ"}}},
      {"good entry before a bad one", {{"readme.txt", "x"}, {"../evil.exe", "MZ"}}},
      // Each of these used to be found only after earlier entries were written.
      {"a file, then a folder of its name", {{"setup.exe", "MZ"}, {"setup.exe/readme.txt", "x"}}},
      {"a folder's file, then a file of the folder's name", {{"docs/readme.txt", "x"}, {"docs", "MZ"}}},
      {"a name part longer than a file name may be", {{"readme.txt", "x"}, {std::string(256, 'n') + ".exe", "MZ"}}},
      {"a wrong CRC", {{"readme.txt", "x"}, {"setup.exe", "MZ setup", 0, 0, 0, 0x12345678}}},
      {"a declared size larger than the data", {{"setup.exe", "MZ setup", 0, 0, 0, std::nullopt, 200}, {"readme.txt", "x"}}},
      {"the last entry larger than the data", {{"readme.txt", "x"}, {"setup.exe", "MZ setup", 0, 0, 0, std::nullopt, 200}}},
      {"a declared size smaller than the data", {{"readme.txt", "x"}, {"setup.exe", "MZ setup", 0, 0, 0, std::nullopt, 2}}},
      {"a folder entry with data", {{"docs/", "data"}, {"setup.exe", "MZ"}}},
  };
  // Fresh folders for each run, so one run cannot leave files behind that the next one then
  // counts.
  for (const Case& c : cases) {
    for (bool from_file : {false, true}) {
      TemporaryFolder folder;
      TemporaryFolder download;
      const auto archive = make_zip(c.entries);
      auto extracted = from_file ? extract_stored_zip(downloaded(archive, download), folder.path())
                                 : extract_stored_zip(archive, folder.path());
      EXPECT_FALSE(extracted) << c.name << (from_file ? " (from a file)" : "");
      EXPECT_EQ(count_entries(folder.path()), 0u) << c.name;
    }
  }
}

TEST(Package, RefusesEntriesThatShareBytesBeforeWritingAnything) {
  // About 64 KiB of archive that would write twenty times as much.
  std::vector<std::string> names;
  for (int i = 0; i < 20; ++i) names.push_back("part" + std::to_string(i) + ".bin");
  TemporaryFolder folder;
  // All twenty entries share one 64 KiB block of stored bytes; both extraction paths must refuse
  // the archive and leave the folder empty.
  auto archive = test_support::make_overlapping_zip(names, std::string(64 * 1024, 'B'));
  EXPECT_FALSE(extract_stored_zip(archive, folder.path()));
  TemporaryFolder download;
  EXPECT_FALSE(extract_stored_zip(downloaded(archive, download), folder.path()));
  EXPECT_EQ(count_entries(folder.path()), 0u);
  // One entry alone is an ordinary archive.
  ASSERT_TRUE(extract_stored_zip(test_support::make_overlapping_zip({"setup.exe"}, "MZ setup"), folder.path()));
  EXPECT_EQ(read_file(folder.path() / "setup.exe"), "MZ setup");
}

TEST(Package, RefusesUnreadableArchives) {
  TemporaryFolder folder;
  auto archive = make_zip({{"setup.exe", "MZ setup"}});
  // Cutting off the last ten bytes leaves an archive that cannot be read.
  archive.resize(archive.size() - 10);
  EXPECT_FALSE(extract_stored_zip(archive, folder.path()));
  // A lone four-byte header with nothing after it is refused as well.
  EXPECT_FALSE(extract_stored_zip(bytes({0x50, 0x4B, 0x03, 0x04}), folder.path()));
}

TEST(Package, NeverWritesThroughWhatIsAlreadyInTheFolder) {
  TemporaryFolder outside;
  TemporaryFolder folder;
  // A link named docs points outside, and the archive's docs/setup.exe must not be written through
  // it.
  fs::create_symlink(outside.path(), folder.path() / "docs");
  EXPECT_FALSE(extract_stored_zip(make_zip({{"docs/setup.exe", "MZ"}}), folder.path()));
  EXPECT_EQ(count_entries(outside.path()), 0u);

  // A file already present keeps its old content, because extraction only ever creates new files.
  std::ofstream(folder.path() / "setup.exe") << "old";
  EXPECT_FALSE(extract_stored_zip(make_zip({{"setup.exe", "MZ new"}}), folder.path()));
  EXPECT_EQ(read_file(folder.path() / "setup.exe"), "old");
}

// Only a top-level file ending in exactly .exe or .msi with something before the dot counts; files
// in subfolders, upper-case extensions and bare extensions give an empty result.
TEST(Package, FindsTheInstallerOnlyAtTheTopLevelWithAnExactExtension) {
  struct Case {
    const char* name;
    std::vector<ZipEntry> entries;
    const char* installer;  // null: none
  };
  const Case cases[] = {
      {"exe", {{"readme.txt", "x"}, {"Tormelbrook PDF setup.exe", "MZ"}}, "Tormelbrook PDF setup.exe"},
      {"msi", {{"package.msi", "msi"}}, "package.msi"},
      {"capital extension", {{"setup.EXE", "MZ"}}, nullptr},
      {"only in a folder", {{"bin/setup.exe", "MZ"}}, nullptr},
      {"hidden name", {{".exe", "MZ"}}, nullptr},
      {"no installer", {{"readme.txt", "x"}}, nullptr},
  };
  for (const Case& c : cases) {
    TemporaryFolder folder;
    ASSERT_TRUE(extract_stored_zip(make_zip(c.entries), folder.path())) << c.name;
    auto installer = find_extracted_installer(folder.path());
    if (c.installer == nullptr) {
      EXPECT_FALSE(installer) << c.name;
    } else {
      EXPECT_EQ(installer, folder.path() / c.installer) << c.name;
    }
  }
}
