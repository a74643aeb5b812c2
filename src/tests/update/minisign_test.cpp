/*
 * Checks update-package signature verification against real signatures made by the minisign tool
 * through MinisignPeer, which creates throw-away key pairs and signs bytes by running the tool.
 * Most tests sign in both prehashed and legacy form, pass the Base64 text to
 * verify_package_signature, and expect it to be accepted or refused. Other tests cover signature
 * parsing, how the signed version field is matched, and canonical Base64. The last test runs the
 * release signing script and checks that its output verifies only for the version it was given.
 */
#include <gtest/gtest.h>

#include "lib/update/minisign.hpp"
#include "tests/update/minisign_peer.hpp"

using namespace tormelbrook::update;
using test_support::MinisignPeer;
using test_support::to_base64;

namespace {

// Small payload signed by most tests; flipping or appending a single byte must break its
// signature.
const std::vector<std::uint8_t> PACKAGE = {'M', 'Z', 0x90, 0x00, 0x03, 0x00, 'T', 'o', 'r', 'm', 'e', 'l'};

// Splits at newlines, swaps line line_index, and rejoins with a newline after every line, so text
// without a final newline gains one; at throws if the index is past the last line.
std::string replace_line(const std::string& text, std::size_t line_index, const std::string& line) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    // When no newline is left, end is npos and substr clamps the length, so the last line is taken
    // whole.
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  lines.at(line_index) = line;
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

}  // namespace

TEST(Minisign, VerifiesPackagesSignedByThePeer) {
  MinisignPeer peer;
  // In memory, and from a downloaded file read in several pieces.
  std::vector<std::uint8_t> large(2 * SOURCE_PIECE_BYTES + SOURCE_PIECE_BYTES / 2 + 3);
  // The size is two and a half pieces plus three bytes, so a piecewise read ends with a short
  // piece; each byte depends on its position, so a skipped or repeated piece changes the data.
  for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7919 >> 5);
  tormelbrook::test_files::TemporaryFolder folder;
  auto file = PackageFile::create(folder.path());
  ASSERT_TRUE(file) << file.error();
  // Two appends of unequal size, 1000 bytes and then the rest, fill the file the way a download
  // arrives.
  ASSERT_TRUE(file->append(std::span(large).first(1000)) && file->append(std::span(large).subspan(1000)));
  EXPECT_TRUE(std::filesystem::is_empty(folder.path())) << "the download has no name";
  for (bool legacy : {false, true}) {
    const char* kind = legacy ? "legacy" : "prehashed";
    // The comment has tab-separated fields but no version field, which passes because
    // require_signed_version is false.
    auto signature = peer.sign_base64(PACKAGE, "timestamp:1\tfile:setup.exe", legacy);
    auto verified = verify_package_signature(PACKAGE, signature, peer.pubkey_base64(), "0.4.0", false);
    EXPECT_TRUE(verified) << kind << ": " << (verified ? "" : verified.error());

    signature = peer.sign_base64(large, "timestamp:1", legacy);
    verified = verify_package_signature(*file, signature, peer.pubkey_base64(), "0.4.0", false);
    EXPECT_TRUE(verified) << kind << " from a file: " << (verified ? "" : verified.error());
    std::vector<std::uint8_t> changed = large;
    // Flips one bit in the third piece, so the refusal shows that bytes past the first two pieces
    // are covered.
    changed[2 * SOURCE_PIECE_BYTES + 1] ^= 1;
    EXPECT_FALSE(verify_package_signature(MemoryBytes(changed), signature, peer.pubkey_base64(), "0.4.0", false)) << kind;
  }
}

TEST(Minisign, ReadsTheAlgorithmOfTheSignature) {
  MinisignPeer peer;
  // Signing without and with -l gives the two algorithms; the parsed prehashed flag must follow
  // that choice, and the signature's key id must equal the id in the key file that signed it.
  auto prehashed = read_minisign_signature(peer.sign(PACKAGE, "c"));
  auto legacy = read_minisign_signature(peer.sign(PACKAGE, "c", true));
  ASSERT_TRUE(prehashed && legacy);
  EXPECT_TRUE(prehashed->prehashed);
  EXPECT_FALSE(legacy->prehashed);
  EXPECT_EQ(prehashed->trusted_comment, "c");
  auto key = read_minisign_public_key(tormelbrook::test_files::read_file(peer.public_key_path()));
  ASSERT_TRUE(key);
  EXPECT_EQ(key->key_id, prehashed->key_id);
}

// Each case keeps all parts valid but one, so any refusal comes from that part, for both signature
// kinds.
TEST(Minisign, RefusesWhatTheKeyDidNotSign) {
  MinisignPeer peer;
  MinisignPeer stranger;
  const std::string comment = "timestamp:1\tversion:0.4.0";
  for (bool legacy : {false, true}) {
    const std::string signature_file = peer.sign(PACKAGE, comment, legacy);
    const std::string signature = to_base64(signature_file);
    std::vector<std::uint8_t> changed = PACKAGE;
    changed.back() ^= 0x01;

    struct Case {
      const char* name;
      std::vector<std::uint8_t> package;
      std::string signature;
      std::string pubkey;
    };
    // Line index 2 of a minisign signature file is its trusted comment, so only the comment
    // changes and its separate signature stops matching; the stranger signs the same bytes and
    // comment, so only the key differs.
    const Case cases[] = {
        {"the wrong key", PACKAGE, signature, stranger.pubkey_base64()},
        {"a changed byte", changed, signature, peer.pubkey_base64()},
        {"a longer package", [] { auto p = PACKAGE; p.push_back(0); return p; }(), signature, peer.pubkey_base64()},
        {"a changed trusted comment", PACKAGE,
         to_base64(replace_line(signature_file, 2, "trusted comment: timestamp:2\tversion:0.4.0")), peer.pubkey_base64()},
        {"another key's signature of the same bytes", PACKAGE, stranger.sign_base64(PACKAGE, comment, legacy),
         peer.pubkey_base64()},
    };
    for (const Case& c : cases) {
      EXPECT_FALSE(verify_package_signature(c.package, c.signature, c.pubkey, "0.4.0", false))
          << c.name << (legacy ? " (legacy)" : " (prehashed)");
    }
  }
}

// The cases show that a missing version field passes unless it is required, that a leading v is
// accepted, that only the first version field counts, and that the field must stand between tabs.
TEST(Minisign, ComparesTheSignedVersionWithTheAnnouncedOne) {
  MinisignPeer peer;
  struct Case {
    const char* comment;
    const char* update_version;
    bool require_signed_version;
    bool valid;
  };
  const Case cases[] = {
      {"timestamp:1\tversion:0.4.0", "0.4.0", false, true},
      {"timestamp:1\tversion:0.4.0", "0.4.1", false, false},
      {"version:v0.4.0\tfile:setup.exe", "0.4.0", false, true},
      {"timestamp:1\tfile:setup.exe", "0.4.0", false, true},
      {"timestamp:1\tfile:setup.exe", "0.4.0", true, false},
      {"timestamp:1\tversion:0.4.0", "0.4.0", true, true},
      {"version:0.4.0\tversion:0.5.0", "0.4.0", false, true},  // the first field counts
      {"timestamp:1 version:0.4.0", "0.4.1", false, true},     // not a field of its own
  };
  const std::string pubkey = peer.pubkey_base64();
  for (const Case& c : cases) {
    auto signature = peer.sign_base64(PACKAGE, c.comment);
    EXPECT_EQ(static_cast<bool>(verify_package_signature(PACKAGE, signature, pubkey, c.update_version,
                                                         c.require_signed_version)),
              c.valid)
        << c.comment << " / " << c.update_version;
  }
}

// The cases show that leading v characters are dropped only before a full three-part version, so
// v0.4 fails against 0.4 while 0.4 matches 0.4; build or pre-release parts must agree, and a
// leading blank or empty text never matches.
TEST(Minisign, MatchesSignedVersionsBySemanticVersionOrByText) {
  struct Case {
    const char* signed_text;
    const char* update_version;
    bool matches;
  };
  const Case cases[] = {
      {"0.4.0", "0.4.0", true},
      {"v0.4.0", "0.4.0", true},
      {"vv0.4.0-beta.1", "0.4.0-beta.1", true},
      {"0.4.0", "0.4.1", false},
      {"0.4.0+build.1", "0.4.0", false},
      {"0.4.0-beta.1", "0.4.0", false},
      {"0.4", "0.4", true},
      {"0.4", "0.4.0", false},
      {"v0.4", "0.4", false},
      {" 0.4.0", "0.4.0", false},
      {"", "0.4.0", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(signed_version_matches(c.signed_text, c.update_version), c.matches)
        << c.signed_text << " / " << c.update_version;
  }
  // signed_version returns an empty value when the field is present but empty, and nullopt when no
  // field starts exactly with version:.
  EXPECT_EQ(signed_version("timestamp:1\tversion:0.4.0\tfile:x"), "0.4.0");
  EXPECT_EQ(signed_version("version:"), "");
  EXPECT_EQ(signed_version("xversion:0.4.0"), std::nullopt);
  EXPECT_EQ(signed_version(""), std::nullopt);
}

// Starts from a pair that verifies, so each later refusal comes from the one defect named in its
// case.
TEST(Minisign, RefusesKeysAndSignaturesThatAreNotCanonicalText) {
  MinisignPeer peer;
  const std::string pubkey = peer.pubkey_base64();
  const std::string signature = peer.sign_base64(PACKAGE, "timestamp:1");
  ASSERT_TRUE(verify_package_signature(PACKAGE, signature, pubkey, "0.4.0", false));

  std::string unpadded = pubkey;
  while (!unpadded.empty() && unpadded.back() == '=') unpadded.pop_back();
  const std::string key_file = tormelbrook::test_files::read_file(peer.public_key_path());
  // Drops the key file's first line, its untrusted comment, leaving only the key line.
  const std::string key_line = key_file.substr(key_file.find('\n') + 1);
  struct Case {
    const char* name;
    std::string signature;
    std::string pubkey;
  };
  // The non-UTF-8 case keeps a valid key line and breaks only the comment; a public key given as
  // the signature is valid Base64 of the wrong structure.
  const Case cases[] = {
      {"empty pubkey", signature, ""},
      {"blank pubkey", signature, "   "},
      {"pubkey without padding", signature, unpadded},
      {"pubkey with a line break", signature, pubkey.substr(0, 76) + "\n" + pubkey.substr(76)},
      {"pubkey not UTF-8", signature, to_base64("untrusted comment: \xff\n" + key_line)},
      {"pubkey without its comment line", signature, to_base64(key_line)},
      {"signature empty", "", pubkey},
      {"signature not Base64", "not base64!", pubkey},
      {"a public key as signature", pubkey, pubkey},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(verify_package_signature(PACKAGE, c.signature, c.pubkey, "0.4.0", false)) << c.name;
  }
}

// Accepts only padded text whose unused bits are zero, so YR== and YWJ= are refused; missing or
// extra padding, inner blanks and a trailing newline are refused too, and empty text decodes to
// empty bytes.
TEST(Minisign, DecodesOnlyCanonicalBase64) {
  struct Case {
    const char* text;
    const char* decoded;  // null: refused
  };
  const Case cases[] = {
      {"", ""},         {"YQ==", "a"},   {"YWI=", "ab"},  {"YWJj", "abc"}, {"YQ", nullptr},
      {"YR==", nullptr}, {"YWJ=", nullptr}, {"YW Jj", nullptr}, {"YWJj\n", nullptr}, {"YQ===", nullptr},
  };
  for (const Case& c : cases) {
    auto decoded = decode_canonical_base64(c.text);
    if (c.decoded == nullptr) {
      EXPECT_FALSE(decoded) << c.text;
    } else {
      ASSERT_TRUE(decoded) << c.text;
      EXPECT_EQ(std::string(decoded->begin(), decoded->end()), c.decoded) << c.text;
    }
  }
}

TEST(Minisign, TheReleaseSigningScriptNamesThePackagesVersion) {
  MinisignPeer peer;
  tormelbrook::test_files::TemporaryFolder folder;
  // A blank in the file name checks that the script keeps the path as one argument.
  const auto package = folder.write("Tormelbrook PDF setup.exe", std::string(PACKAGE.begin(), PACKAGE.end()));
  const std::string script = TORMELBROOK_TEST_SOURCE_DIR "/../scripts/sign-update-package.sh";
  const auto output = folder.path() / "signature.txt";
  ASSERT_EQ(std::system((test_support::shell_quote(script) + " " + test_support::shell_quote(package.string()) +
                         " 0.4.0 " + test_support::shell_quote(peer.secret_key_path().string()) + " > " +
                         test_support::shell_quote(output.string()) + " 2>/dev/null")
                            .c_str()),
            0);
  const std::string signature = tormelbrook::test_files::read_file(output);
  // Passing only with require_signed_version true and only for 0.4.0 shows that the script puts
  // the given version into the signed trusted comment.
  EXPECT_TRUE(verify_package_signature(PACKAGE, signature, peer.pubkey_base64(), "0.4.0", true));
  EXPECT_FALSE(verify_package_signature(PACKAGE, signature, peer.pubkey_base64(), "0.4.1", true));
  // Anything but a version is refused before signing.
  EXPECT_NE(std::system((test_support::shell_quote(script) + " " + test_support::shell_quote(package.string()) +
                         " \"$(printf '0.4.0\\tversion:9.9.9')\" " + test_support::shell_quote(peer.secret_key_path().string()) +
                         " >/dev/null 2>&1")
                            .c_str()),
            0);
}
