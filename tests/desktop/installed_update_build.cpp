/*
 * Sets up a copy of an update test build in its own folder, with a loopback update server as its
 * update source and a signing peer whose keys sit in the compiled update folder. The constructor
 * copies the server's certificate bundle and the build into place. announce then stores a package
 * on the server and publishes a signed latest.json that points at PACKAGE_PATH. options gives the
 * program an environment that sends its HTTPS requests through the server's proxy. zipped_release
 * makes the package bytes that announce serves.
 */
#include "installed_update_build.hpp"

#include <signal.h>

#include <cstdlib>
#include <stdexcept>

#include <nlohmann/json.hpp>

namespace tormelbrook::e2e {

namespace fs = std::filesystem;
using update::test_support::LoopbackUpdateServer;
using update::test_support::shell_quote;

namespace {
// This is fixed at compile time: the constructor writes the CA bundle here, and the peer reads its
// key pair from here.
const fs::path UPDATE_DIR = TORMELBROOK_UPDATE_E2E_DIR;
}

InstalledUpdateBuild::InstalledUpdateBuild(const fs::path& build)
    : peer(UPDATE_DIR / "update.pub", UPDATE_DIR / "update.key"), release(read_file(TORMELBROOK_UPDATE_E2E_RELEASE)) {
  // The builds trust the certificate authority at this compiled path.
  fs::copy_file(server.ca_bundle(), UPDATE_DIR / "ca.crt", fs::copy_options::overwrite_existing);
  // With default copy options this throws if program already exists.
  fs::copy_file(build, program);
  // 0755 is rwxr-xr-x, so the copy can be started like an installed program.
  fs::permissions(program, fs::perms(0755));
}

InstalledUpdateBuild::~InstalledUpdateBuild() {
  // Each pid a test put into started is killed outright; an empty list kills nothing.
  for (int pid : started) ::kill(pid, SIGKILL);
}

void InstalledUpdateBuild::announce(const std::vector<std::uint8_t>& package, const std::vector<std::uint8_t>& signed_bytes) {
  server.put_file("package.zip", package);
  const std::string host = std::string("https://") + LoopbackUpdateServer::TEST_HOST;
  // The signature's trusted comment names version 0.4.0, the same as the manifest's version field.
  nlohmann::json manifest = {{"version", "0.4.0"},
                             {"notes", "Schneller speichern"},
                             {"platforms",
                              {{"linux-x86_64",
                                {{"url", host + PACKAGE_PATH},
                                 {"signature", peer.sign_base64(signed_bytes, "timestamp:1\tversion:0.4.0")}}}}}};
  // There are two routes: the manifest path answers the JSON body, and PACKAGE_PATH answers the
  // stored package.zip.
  server.set_routes({{"/updates/tormelbrook-pdf/latest.json", {{"body", manifest.dump()}}},
                     {PACKAGE_PATH, {{"file", "package.zip"}}}});
}

ProgramOptions InstalledUpdateBuild::options(std::vector<std::string> arguments) const {
  return ProgramOptions{
      .binary = program,
      .arguments = std::move(arguments),
      // Only the made-up host goes through the proxy: WebKitWebDriver reaches the program on the
      // loopback interface, and that must stay direct.
      .environment = {{"https_proxy", server.proxy_url()},
                      {"http_proxy", server.proxy_url()},
                      {"no_proxy", "127.0.0.1,localhost"},
                      {"NO_PROXY", "127.0.0.1,localhost"},
                      {"TMPDIR", temporary.path().string()}},
  };
}

std::vector<std::uint8_t> zipped_release(const TemporaryFolder& folder, const fs::path& build) {
  const fs::path file = folder.path() / "tormelbrook-pdf";
  const fs::path archive = folder.path() / "package.zip";
  // install -s strips the binary while copying it; zip -0 stores without compression and -j drops
  // the folder path, so the archive holds only tormelbrook-pdf.
  const std::string command = "install -m755 -s " + shell_quote(build.string()) + " " +
                              shell_quote(file.string()) + " && zip -q -0 -j " + shell_quote(archive.string()) + " " +
                              shell_quote(file.string());
  // A nonzero status from either step (they are joined by &&) throws before the archive is read.
  if (std::system(command.c_str()) != 0) throw std::runtime_error("zip failed");
  const std::string bytes = read_file(archive);
  return {bytes.begin(), bytes.end()};
}

}  // namespace tormelbrook::e2e
