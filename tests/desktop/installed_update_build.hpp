#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "desktop_program.hpp"
#include "tests/update/loopback_server.hpp"
#include "tests/update/minisign_peer.hpp"

namespace tormelbrook::e2e {

// An update test build installed as a user installs it: a copy in a folder of the user's own,
// which an update replaces. Its update source is the loopback server; the packages are signed
// with the build's throw-away key and hold the same program built as 0.4.0. Programs the update
// started are ended with it.
class InstalledUpdateBuild {
 public:
  explicit InstalledUpdateBuild(const std::filesystem::path& build);
  ~InstalledUpdateBuild();
  InstalledUpdateBuild(const InstalledUpdateBuild&) = delete;
  InstalledUpdateBuild& operator=(const InstalledUpdateBuild&) = delete;

  // Announces 0.4.0 for this system with `package`, whose signature is made over `signed_bytes`
  // and names 0.4.0, as the signing script does.
  void announce(const std::vector<std::uint8_t>& package, const std::vector<std::uint8_t>& signed_bytes);
  // The program from the copy, its update requests answered by the loopback server.
  ProgramOptions options(std::vector<std::string> arguments = {}) const;

  static constexpr const char* PACKAGE_PATH = "/downloads/tormelbrook-pdf-0.4.0-linux-x86_64.zip";

  update::test_support::LoopbackUpdateServer server;
  update::test_support::MinisignPeer peer;
  TemporaryFolder temporary;  // the program's TMPDIR
  TemporaryFolder installed;
  std::filesystem::path program = installed.path() / "tormelbrook-pdf";
  // Where an update keeps the program it replaced, and its record of the new one's trial.
  std::filesystem::path previous = installed.path() / "tormelbrook-pdf.previous";
  std::filesystem::path trial_record = installed.path() / ".tormelbrook-pdf.update-trial";
  const std::string release;  // the 0.4.0 program file
  std::vector<int> started;
};

// The release's package as the README makes it: the program file (`build`) stripped, named
// tormelbrook-pdf, and stored in a ZIP archive (`zip -0`), made in `folder`.
std::vector<std::uint8_t> zipped_release(const TemporaryFolder& folder,
                                         const std::filesystem::path& build = TORMELBROOK_UPDATE_E2E_RELEASE);

}  // namespace tormelbrook::e2e
