/*
 * Checks how read_release_manifest reads JSON release manifests in two shapes: flat, with url and
 * signature at the top level, and per platform, with a platforms object that maps keys to such
 * entries. The tests cover which fields and types are accepted and what the parsed manifest keeps.
 * They also check how platform_keys builds lookup keys from an installer kind, and how
 * choose_platform_entry picks an entry by trying those keys in order.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "lib/update/release_manifest.hpp"

using namespace tormelbrook::update;
using json = nlohmann::json;

namespace {

// A valid platform entry that many cases reuse.
const json ENTRY = {{"url", "https://u.example/setup.exe"}, {"signature", "c2ln"}};

// A valid flat manifest; update replaces or adds keys from extra, so a case can change one field,
// set it to null, or add a new one.
json flat(json extra = json::object()) {
  json manifest = {{"version", "0.4.0"}, {"url", "https://u.example/setup.exe"}, {"signature", "c2ln"}};
  manifest.update(extra);
  return manifest;
}

// A per-platform manifest with no top-level url or signature; extra is merged in the same way.
json per_platform(json platforms, json extra = json::object()) {
  json manifest = {{"version", "0.4.0"}, {"platforms", std::move(platforms)}};
  manifest.update(extra);
  return manifest;
}

}  // namespace

TEST(ReleaseManifest, TellsValidFromInvalid) {
  struct Case {
    const char* name;
    json manifest;
    bool valid;
  };
  // The cases show that version may have leading lower-case v characters but needs three parts,
  // and that name may replace version but not join it. notes and pub_date may be null, and
  // pub_date needs a time. Every platform entry needs a URL and a signature, not only the one this
  // platform uses, and unknown keys are ignored.
  const Case cases[] = {
      {"flat", flat(), true},
      {"per platform", per_platform({{"windows-x86_64", ENTRY}}), true},
      {"version with one v", flat({{"version", "v0.4.0"}}), true},
      {"version with two v", flat({{"version", "vv0.4.0"}}), true},
      {"version with capital V", flat({{"version", "V0.4.0"}}), false},
      {"version 0.4", flat({{"version", "0.4"}}), false},
      {"version with trailing blank", flat({{"version", "0.4.0 "}}), false},
      {"version not a string", flat({{"version", 4}}), false},
      {"version null", flat({{"version", nullptr}}), false},
      {"version missing", json{{"url", "https://u.example/a"}, {"signature", "s"}}, false},
      {"only name", json{{"name", "0.4.0"}, {"url", "https://u.example/a"}, {"signature", "s"}}, true},
      {"version and name", flat({{"name", "0.4.0"}}), false},
      {"notes text", flat({{"notes", "Neu"}}), true},
      {"notes empty", flat({{"notes", ""}}), true},
      {"notes null", flat({{"notes", nullptr}}), true},
      {"notes not text", flat({{"notes", 1}}), false},
      {"pub_date", flat({{"pub_date", "2026-05-01T12:00:00Z"}}), true},
      {"pub_date null", flat({{"pub_date", nullptr}}), true},
      {"pub_date bare date", flat({{"pub_date", "2026-05-01"}}), false},
      {"pub_date not text", flat({{"pub_date", 20260501}}), false},
      {"flat without signature", json{{"version", "0.4.0"}, {"url", "https://u.example/a"}}, false},
      {"flat without url", json{{"version", "0.4.0"}, {"signature", "s"}}, false},
      {"flat url not a URL", flat({{"url", "setup.exe"}}), false},
      {"flat signature null", flat({{"signature", nullptr}}), false},
      {"platforms null is flat", flat({{"platforms", nullptr}}), true},
      {"platforms not an object", flat({{"platforms", json::array()}}), false},
      {"per platform with top-level url not a URL", per_platform({{"windows-x86_64", ENTRY}}, {{"url", "nope"}}), false},
      {"per platform with top-level signature not text", per_platform({{"windows-x86_64", ENTRY}}, {{"signature", 3}}), false},
      {"per platform without top-level url", per_platform({{"windows-x86_64", ENTRY}}), true},
      {"other platform lacks signature",
       per_platform({{"windows-x86_64", ENTRY}, {"linux-x86_64", {{"url", "https://u.example/a"}}}}), false},
      {"entry url not a URL", per_platform({{"windows-x86_64", {{"url", "x"}, {"signature", "s"}}}}), false},
      {"entry not an object", per_platform({{"windows-x86_64", "https://u.example/a"}}), false},
      {"empty platforms", per_platform(json::object()), true},
      {"unknown keys", flat({{"extra", {1, 2}}, {"platforms", {{"windows-x86_64", {{"url", "https://u.example/a"}, {"signature", "s"}, {"size", 5}}}}}}), true},
      {"not an object", json::array(), false},
  };
  for (const Case& c : cases) {
    auto manifest = read_release_manifest(c.manifest);
    // On failure the error text is printed too, so an unexpected refusal shows its reason.
    EXPECT_EQ(static_cast<bool>(manifest), c.valid) << c.name << (manifest ? "" : ": " + manifest.error());
  }
}

TEST(ReleaseManifest, KeepsWhatTheUpdateNeeds) {
  // Two leading v characters are dropped from name, an empty notes string is kept, and pub_date
  // keeps its offset from UTC in minutes, so +02:00 gives 120.
  auto manifest = read_release_manifest(
      json{{"name", "vv0.4.0-beta.1"}, {"notes", ""}, {"pub_date", "2026-05-01T12:00:00+02:00"},
           {"platforms", {{"windows-x86_64", ENTRY}}}});
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(to_string(manifest->version), "0.4.0-beta.1");
  EXPECT_EQ(manifest->notes, "");
  ASSERT_TRUE(manifest->pub_date);
  EXPECT_EQ(manifest->pub_date->offset_minutes, 120);
  EXPECT_FALSE(manifest->flat);
  ASSERT_TRUE(manifest->platforms);
  EXPECT_EQ(manifest->platforms->at("windows-x86_64").url, "https://u.example/setup.exe");
  EXPECT_EQ(manifest->platforms->at("windows-x86_64").signature, "c2ln");
}

TEST(ReleaseManifest, FormsPlatformKeysFromTheInstallerKind) {
  // The key with the bundle type is listed first and the plain os-arch key second; kinds whose
  // bundle_type_text is unknown, such as Pacman, get only the plain key.
  EXPECT_EQ(platform_keys("windows", "x86_64", InstallerKind::Nsis),
            (std::vector<std::string>{"windows-x86_64-nsis", "windows-x86_64"}));
  EXPECT_EQ(platform_keys("windows", "x86_64", InstallerKind::Msi),
            (std::vector<std::string>{"windows-x86_64-msi", "windows-x86_64"}));
  EXPECT_EQ(platform_keys("linux", "x86_64", InstallerKind::AppImage),
            (std::vector<std::string>{"linux-x86_64-appimage", "linux-x86_64"}));
  EXPECT_EQ(platform_keys("linux", "x86_64", InstallerKind::Pacman), (std::vector<std::string>{"linux-x86_64"}));
  EXPECT_EQ(platform_keys("linux", "x86_64", InstallerKind::Unknown), (std::vector<std::string>{"linux-x86_64"}));
  EXPECT_EQ(bundle_type_text(InstallerKind::Nsis), "nsis");
  EXPECT_EQ(bundle_type_text(InstallerKind::Deb), "deb");
  EXPECT_EQ(bundle_type_text(InstallerKind::Rpm), "rpm");
  EXPECT_EQ(bundle_type_text(InstallerKind::Pacman), "unknown");
  EXPECT_EQ(bundle_type_text(InstallerKind::Unknown), "unknown");
}

TEST(ReleaseManifest, ChoosesThePlatformEntry) {
  const auto keys = platform_keys("windows", "x86_64", InstallerKind::Nsis);
  const json nsis = {{"url", "https://u.example/nsis.exe"}, {"signature", "n"}};
  const json plain = {{"url", "https://u.example/plain.exe"}, {"signature", "p"}};
  struct Case {
    const char* name;
    json manifest;
    const char* chosen;  // null: no entry for this platform
  };
  // Keys are tried in order, so the nsis key wins over the plain one; matching is case-sensitive,
  // and for these keys a flat manifest gives its top-level entry.
  const Case cases[] = {
      {"only the plain key", per_platform({{"windows-x86_64", plain}}), "https://u.example/plain.exe"},
      {"both keys", per_platform({{"windows-x86_64", plain}, {"windows-x86_64-nsis", nsis}}), "https://u.example/nsis.exe"},
      {"capital W", per_platform({{"Windows-x86_64", plain}}), nullptr},
      {"other platforms only", per_platform({{"linux-x86_64", plain}, {"windows-aarch64", plain}}), nullptr},
      {"flat form", flat(), "https://u.example/setup.exe"},
  };
  for (const Case& c : cases) {
    auto manifest = read_release_manifest(c.manifest);
    ASSERT_TRUE(manifest) << c.name;
    auto entry = choose_platform_entry(*&(*manifest), keys);
    if (c.chosen == nullptr) {
      EXPECT_FALSE(entry) << c.name;
    } else {
      ASSERT_TRUE(entry) << c.name;
      EXPECT_EQ(entry->url, c.chosen) << c.name;
    }
  }
}
