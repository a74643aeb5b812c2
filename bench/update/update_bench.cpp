// The update's download and install against curl, on packages of 10, 100 and 200 MiB served by the
// loopback update source over HTTPS (the tests' server, a throw-away certificate authority and key).
// Both sides are whole process runs, spawned and waited for by this program, alternately, the same
// number of times; the figures are medians.
// - Download: `update_bench --download` fetches the package as the program does (its HTTP client,
//   the package written to a file without a name in the temporary folder) beside `curl -s -o`
//   writing the same package into a file in the same folder. Each includes its process start.
// - Install: `update_bench --install` asks for the manifest, downloads, verifies the signature,
//   checks the archive, writes the new program beside the old one, syncs it and swaps it in;
//   beside it the same steps with the tools, one process each in one shell: curl for the manifest
//   and for the package, `minisign -V`, `unzip`, `sync` of the program file and `mv`.
// - Memory: the peak resident size of each side (GNU time's %M: the largest process of its tree),
//   for each package size.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <random>

#include "../process_runs.hpp"
#include "lib/update/curl_http_client.hpp"
#include "lib/update/update_commands.hpp"
#include "lib/update/updater.hpp"
#include "tests/update/loopback_server.hpp"
#include "tests/update/minisign_peer.hpp"
#include "tests/update/zip_fixture.hpp"

namespace fs = std::filesystem;
using namespace tormelbrook;
using namespace tormelbrook::update;
using json = nlohmann::json;

namespace {

constexpr int RUNS = 5;

// The new program "starts" and confirms at once: the benchmark times the update, not a start.
class StartsNothing final : public ProgramStarter {
 public:
  struct Confirmed final : StartedProgram {
    Confirmation wait_for_confirmation(std::chrono::milliseconds) override { return Confirmation::confirmed; }
    void stop() override {}
  };
  std::unique_ptr<StartedProgram> start(const fs::path&, const std::vector<std::string>&) override {
    return std::make_unique<Confirmed>();
  }
};

// The updater as the Linux program sets it up, against `manifest_url`.
struct OurUpdater {
  StartsNothing starter;
  UpdateComponent component{{"tormelbrook-pdf"}, linux_update_target()};
  UpdatePlatform platform;

  OurUpdater(const std::string& manifest_url, const std::string& ca_bundle, const std::string& pubkey,
             const fs::path& program) {
    CompiledAppConfig config;
    config.identity.productName = "Tormelbrook PDF";
    config.identity.version = "0.3.9";
    config.pluginSettings["updater"] = {{"endpoints", {manifest_url}}, {"pubkey", pubkey}, {"requireSignedVersion", true}};
    component.setup(config);
    platform.http = std::make_shared<CurlHttpClient>("tormelbrook-pdf-updater/0.3.9", ca_bundle);
    platform.program_starter = &starter;
    platform.executable_path = [program] { return std::optional<fs::path>(program); };
    platform.temporary_folder = [] { return std::optional<fs::path>(fs::temp_directory_path()); };
  }
};

// Our side, in a process of its own: exit code 0 when the step succeeded. `--download` takes the
// package's address, `--install` the manifest's.
int our_side(const std::string& mode, char** argv) {
  OurUpdater ours(argv[2], argv[3], argv[4], argv[5]);
  auto updater = ours.component.obtain_updater(ours.platform);
  if (!updater) return 2;
  if (mode == "--download") {
    AvailableUpdate update;
    update.version = "0.4.0";
    update.download_url = argv[2];
    auto package = updater->download(update, nullptr, nullptr);
    if (!package) std::cerr << "download: " << package.error() << "\n";
    return package ? 0 : 4;
  }
  auto update = updater->check();
  if (!update || !*update) {
    std::cerr << "check: " << (update ? "no update" : update.error()) << "\n";
    return 3;
  }
  auto installed = updater->download_and_install(**update, nullptr, nullptr);
  if (!installed) std::cerr << "install: " << installed.error() << "\n";
  return installed ? 0 : 5;
}

struct Figures {
  std::vector<double> seconds;
  long max_rss_kib = 0;
};

// Runs `argv` (standard output to /dev/null) and notes its time and peak memory. The memory comes
// from GNU time, a small process between this one and `argv`: a process started straight from
// this large one would count this one's pages in its own peak.
void run_into(Figures& figures, const std::vector<std::string>& argv, const fs::path& scratch) {
  const fs::path measured = scratch / "max-rss";
  std::vector<std::string> timed = {"/usr/bin/time", "-f", "%M", "-o", measured.string()};
  timed.insert(timed.end(), argv.begin(), argv.end());
  try {
    figures.seconds.push_back(bench::run_seconds(timed, "/dev/null"));
  } catch (const std::exception&) {
    std::string command;
    for (const std::string& word : argv) command += word.substr(0, 120) + " ";
    throw std::runtime_error("this run failed (its error above): " + command);
  }
  figures.max_rss_kib = std::max(figures.max_rss_kib, std::stol(test_files::read_file(measured)));
}

std::string shell_quote(const std::string& text) { return tormelbrook::update::test_support::shell_quote(text); }

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && (std::string(argv[1]) == "--download" || std::string(argv[1]) == "--install")) {
    return our_side(argv[1], argv);
  }
  const std::string self = fs::canonical("/proc/self/exe").string();
  test_support::ProxyVariables no_proxies;
  test_support::LoopbackUpdateServer server;
  test_support::MinisignPeer peer;
  test_files::TemporaryFolder work;
  std::mt19937_64 random(42);

  std::printf("Update download and install over HTTPS from the loopback source; medians of %d runs\n", RUNS);
  std::printf("load average before: %s\n\n", bench::load_average().c_str());
  std::printf("%-9s %-9s %10s %10s %7s %12s %12s\n", "package", "step", "ours s", "reference s", "ratio", "ours MiB", "ref MiB");
  for (const std::size_t mib : {10, 100, 200}) {
    // A program file of random bytes after the ELF mark, in a stored ZIP archive, signed for 0.4.0.
    std::string program(mib << 20, '\0');
    for (std::size_t i = 0; i < program.size(); i += 8) {
      const std::uint64_t value = random();
      std::memcpy(program.data() + i, &value, std::min<std::size_t>(8, program.size() - i));
    }
    program.replace(0, 4, "\x7F" "ELF");
    const auto package = test_support::make_zip({{"tormelbrook-pdf", program}});
    std::string().swap(program);
    const std::string name = "package-" + std::to_string(mib) + ".zip";
    server.put_file(name, package);
    const std::string signature_text = peer.sign(package, "timestamp:1\tversion:0.4.0");
    const json manifest = {{"version", "0.4.0"},
                           {"platforms",
                            {{"linux-x86_64",
                              {{"url", server.https_url("/" + name)},
                               {"signature", test_support::to_base64(signature_text)}}}}}};
    server.set_routes({{"/latest.json", {{"body", manifest.dump()}}}, {"/" + name, {{"file", name}}}});
    const fs::path signature = work.path() / (name + ".minisig");
    test_files::write_file(signature, signature_text);

    const fs::path folder = work.path() / "programs";
    fs::create_directories(folder);
    const fs::path installed = folder / "tormelbrook-pdf";
    const fs::path copy = fs::temp_directory_path() / ("tormelbrook-bench-" + name);
    const std::vector<std::string> curl = {"curl", "-s", "--cacert", server.ca_bundle(), "-o", copy.string(),
                                           server.https_url("/" + name)};
    std::string curl_line;
    for (const std::string& word : curl) curl_line += shell_quote(word) + " ";
    const std::string tools_install =
        "curl -s --cacert " + shell_quote(server.ca_bundle()) + " " + shell_quote(server.https_url("/latest.json")) +
        " >/dev/null && " + curl_line + "&& minisign -Vq -m " + shell_quote(copy.string()) + " -x " + shell_quote(signature.string()) + " -p " +
        shell_quote(peer.public_key_path().string()) + " && unzip -qo " + shell_quote(copy.string()) + " -d " +
        shell_quote((work.path() / "unpacked").string()) + " && sync " +
        shell_quote((work.path() / "unpacked" / "tormelbrook-pdf").string()) + " && mv " +
        shell_quote((work.path() / "unpacked" / "tormelbrook-pdf").string()) + " " + shell_quote(installed.string());

    for (const std::string step : {"--download", "--install"}) {
      Figures our_figures;
      Figures reference;
      for (int run = 0; run < RUNS; ++run) {
        test_files::write_file(installed, "\x7F" "ELF the program before");
        const std::string address = step == "--download" ? server.https_url("/" + name) : server.https_url("/latest.json");
        run_into(our_figures, {self, step, address, server.ca_bundle(), peer.pubkey_base64(), installed.string()}, work.path());
        test_files::write_file(installed, "\x7F" "ELF the program before");
        if (step == "--download") {
          run_into(reference, curl, work.path());
        } else {
          run_into(reference, {"sh", "-c", tools_install}, work.path());
        }
        fs::remove(copy);
      }
      const double our_median = bench::median(our_figures.seconds);
      const double reference_median = bench::median(reference.seconds);
      std::printf("%4zu MiB  %-9s %10.3f %10.3f %7.2f %12.1f %12.1f\n", mib, step.substr(2).c_str(), our_median,
                  reference_median, our_median / reference_median, our_figures.max_rss_kib / 1024.0,
                  reference.max_rss_kib / 1024.0);
      std::fflush(stdout);
    }
    fs::remove(work.path() / "programs" / "tormelbrook-pdf");
    fs::remove(server.folder() / name);
  }
  std::printf("\nload average after: %s\n", bench::load_average().c_str());
  std::printf("reference: curl %s", [] {
    FILE* pipe = ::popen("curl --version | head -1", "r");
    char line[256] = {};
    if (pipe && std::fgets(line, sizeof line, pipe) == nullptr) line[0] = '\0';
    if (pipe) ::pclose(pipe);
    return std::string(line);
  }().c_str());
  std::printf("ours: download = process start, package into an unnamed temporary file; install = process start, "
              "manifest, download, signature, archive check, program written beside the old one, synced and swapped in.\n"
              "reference: download = curl -s -o (process start included); install = sh + curl (manifest), curl "
              "(package), minisign -V, unzip, sync and mv of the program file. Peak memory: the largest resident size of "
              "each side's process tree (GNU time's %M); every figure includes GNU time's own start.\n");
  return 0;
}
