/*
 * Checks for and installs updates of the running program. `UpdateComponent` reads the settings
 * once in `setup`, and each command call takes a fresh `Updater` from `obtain_updater` that shares
 * those settings through const shared pointers. `check` asks the endpoints for a release manifest
 * and picks this platform's download. `download_and_install` then fetches the package into a
 * nameless file, verifies its signature, and hands it over in one of two ways: it starts a Windows
 * installer, or it puts the new program file in place under a trial (see update_trial) and starts
 * it. Either way, success ends the process through `exit_process`.
 */
#include "lib/update/updater.hpp"

#include <array>

#include "lib/product.hpp"
#include "lib/windows/installer_command.hpp"
#include "lib/update/minisign.hpp"
#include "lib/update/package.hpp"
#include "lib/update/program_replacement.hpp"
#include "lib/update/start_confirmation.hpp"
#include "lib/update/update_trial.hpp"
#include "lib/update/url.hpp"

namespace tormelbrook::update {
namespace {

// Only 2xx counts: a 301 or 404 is not a success here, so redirects and error pages are treated
// alike.
bool is_success(long status) { return status >= 200 && status <= 299; }

}  // namespace

UpdateTarget linux_update_target() {
#if defined(__aarch64__)
  // Any build that is not aarch64 names itself x86_64, whatever its real architecture.
  constexpr const char* arch = "aarch64";
#else
  constexpr const char* arch = "x86_64";
#endif
  return {"linux", arch, InstallerKind::Unknown, HandOff::ReplaceProgram};
}

Updater::Updater(std::shared_ptr<const UpdaterSettings> settings, std::shared_ptr<const ProgramFacts> program,
                 UpdatePlatform platform)
    : settings_(std::move(settings)), program_(std::move(program)), platform_(std::move(platform)) {}

bool Updater::counts_as_update(const SemanticVersion& announced) const {
  // With downgrades allowed, any other version counts, so with 1.2.0 running an announced 1.1.0 is
  // an update; without them it must compare strictly greater.
  if (settings_->allow_downgrades) return !(announced == program_->current_version);
  return compare(announced, program_->current_version) > 0;
}

Expected<std::optional<AvailableUpdate>> Updater::check() const {
  const UpdateTarget& target = program_->target;
  const EndpointValues values{to_string(program_->current_version), target.os_name, target.arch_name,
                              std::string(bundle_type_text(target.installer_kind))};
  std::optional<Failure> last_failure;
  std::optional<std::pair<ReleaseManifest, nlohmann::json>> found;

  // Endpoints are tried in order until one gives a valid manifest. A missing answer or an
  // unreadable manifest is remembered and the next endpoint is tried. A non-2xx status moves on
  // without touching the remembered failure. A bad URL, an unready client, a 204, a truncated body
  // or non-JSON ends the check at once.
  for (const AbsoluteUrl& endpoint : settings_->endpoints) {
    auto url = parse_absolute_url(fill_endpoint_placeholders(endpoint.text, values));
    if (!url) return Failure{"the endpoint is no valid URL once its placeholders are filled in"};

    HttpRequest request;
    request.url = url->text;
    request.accept = "application/json";
    request.schemes = settings_->dangerous_insecure_transport_protocol ? AllowedSchemes::HttpAndHttps
                                                                        : AllowedSchemes::HttpsOnly;
    request.accept_invalid_certs = settings_->dangerous_accept_invalid_certs;
    request.accept_invalid_hostnames = settings_->dangerous_accept_invalid_hostnames;
    request.stall = UPDATE_STALL_LIMIT;
    request.max_body_bytes = MANIFEST_MAX_BYTES;
    HttpResponse response = platform_.http->get(request);

    if (response.outcome == HttpResponse::Outcome::ClientNotSetUp) return Failure{response.error};
    if (response.outcome == HttpResponse::Outcome::NoAnswer) {
      last_failure = Failure{"no answer from " + url->text + ": " + response.error};
      continue;
    }
    // If endpoint A gave no answer and endpoint B answers 404, A's failure is still remembered and
    // is returned below; if every endpoint answers 404, the result is "no endpoint supplied".
    if (!is_success(response.status)) continue;
    if (response.status == 204) return std::optional<AvailableUpdate>();
    if (response.outcome != HttpResponse::Outcome::Complete) return Failure{"the manifest could not be read: " + response.error};

    nlohmann::json document = nlohmann::json::parse(response.body.begin(), response.body.end(), nullptr, false);
    if (document.is_discarded()) return Failure{"the answer of " + url->text + " is not JSON"};
    auto manifest = read_release_manifest(document);
    if (!manifest) {
      last_failure = Failure{manifest.error()};
      continue;
    }
    // A valid manifest clears the failures of earlier endpoints, so a later success outweighs
    // them.
    last_failure.reset();
    found.emplace(std::move(*manifest), std::move(document));
    break;
  }
  if (last_failure) return *last_failure;
  if (!found) return Failure{"no endpoint supplied a valid release manifest"};

  const ReleaseManifest& manifest = found->first;
  // A manifest that is not newer is no update, even when it lacks this platform's entry; that
  // entry is only looked up for a real update.
  if (!counts_as_update(manifest.version)) return std::optional<AvailableUpdate>();

  auto entry = choose_platform_entry(
      manifest, platform_keys(target.os_name, target.arch_name, target.installer_kind));
  if (!entry) return Failure{"the manifest has no download for this platform"};

  return std::optional<AvailableUpdate>(AvailableUpdate{
      to_string(manifest.version), to_string(program_->current_version), manifest.notes, manifest.pub_date,
      entry->url, entry->signature, std::move(found->second)});
}

Expected<PackageFile> Updater::download(const AvailableUpdate& update, const ProgressCallback& on_progress,
                                        const FinishedCallback& on_finished) const {
  // The package goes into a file without a name, not into memory: a large one costs no memory,
  // and nothing of it can be found or run before its signature holds.
  auto temporary = platform_.temporary_folder ? platform_.temporary_folder() : std::nullopt;
  if (!temporary) return Failure{"the temporary folder is unknown"};
  auto package = PackageFile::create(*temporary);
  if (!package) return Failure{package.error()};

  HttpRequest request;
  request.url = update.download_url;
  request.accept = "application/octet-stream";
  request.schemes = AllowedSchemes::HttpAndHttps;
  request.accept_invalid_certs = settings_->dangerous_accept_invalid_certs;
  request.accept_invalid_hostnames = settings_->dangerous_accept_invalid_hostnames;
  request.stall = UPDATE_STALL_LIMIT;
  request.max_body_bytes = PACKAGE_MAX_BYTES;
  std::optional<std::uint64_t> total;
  bool accepted = false;
  // The status arrives before the body, so `accepted` is set before any piece reaches the sink or
  // the progress callback.
  request.on_headers = [&](long status, std::optional<std::uint64_t> length) {
    accepted = is_success(status);
    total = length;
  };
  // An error page is not kept.
  request.body_sink = [&](std::span<const std::uint8_t> piece) { return !accepted || package->append(piece); };
  request.on_piece = [&](std::span<const std::uint8_t> piece) {
    if (accepted && on_progress) on_progress(piece.size(), total);
  };

  HttpResponse response = platform_.http->get(request);
  // The checks run in this order so that a broken-off error page is reported by its status, not as
  // a broken download.
  if (response.outcome != HttpResponse::Outcome::Complete && response.outcome != HttpResponse::Outcome::BrokenBody) {
    return Failure{"no answer to the download: " + response.error};
  }
  if (!is_success(response.status)) return Failure{"the download was answered with status " + std::to_string(response.status)};
  if (response.outcome == HttpResponse::Outcome::BrokenBody) return Failure{"the download broke off: " + response.error};
  // `on_finished` fires only for a complete 2xx body, which is still unverified at this point.
  if (on_finished) on_finished();
  return std::move(*package);
}

Expected<bool> Updater::download_and_install(const AvailableUpdate& update, const ProgressCallback& on_progress,
                                            const FinishedCallback& on_finished) const {
  // The folder is checked before anything is downloaded. If the program's path is unknown, this
  // check is skipped and `replace_program` fails later instead.
  if (program_->target.hand_off == HandOff::ReplaceProgram) {
    auto executable = platform_.executable_path ? platform_.executable_path() : std::nullopt;
    if (executable && !folder_takes_new_program(*executable)) {
      return Failure{"the program's folder takes no new file: the system's package tools update this copy"};
    }
  }
  auto package = download(update, on_progress, on_finished);
  if (!package) return Failure{package.error()};

  // Nothing is unpacked, written or started before the signature holds.
  auto verified = verify_package_signature(*package, update.signature, settings_->pubkey, update.version,
                                           settings_->require_signed_version);
  if (!verified) return Failure{verified.error()};

  // Each path ends the process on success; the true they return is seen only when `exit_process`
  // returns.
  if (program_->target.hand_off == HandOff::ReplaceProgram) return replace_program(*package);
  return start_windows_installer(update, *package);
}

Expected<bool> Updater::start_windows_installer(const AvailableUpdate& update, const PackageFile& package) const {
  auto kind = detect_package_kind(package);
  if (!kind) return Failure{"the package is of no known kind"};

  // The names come from the parsed version, never from the manifest's raw text.
  auto temporary = platform_.temporary_folder ? platform_.temporary_folder() : std::nullopt;
  if (!temporary) return Failure{"the temporary folder is unknown"};
  auto folder = create_temporary_folder(*temporary, temporary_folder_prefix(program_->product_name, update.version));
  if (!folder) return Failure{folder.error()};
  // The folder and whatever went into it go again on every failure; only a started installer keeps it.
  const auto fail = [&](std::string why) -> Expected<bool> {
    std::error_code ignored;
    std::filesystem::remove_all(*folder, ignored);
    return Failure{std::move(why)};
  };

  std::filesystem::path installer;
  InstallerType type = InstallerType::Nsis;
  if (*kind == PackageKind::Zip) {
    auto extracted = extract_stored_zip(package, *folder);
    if (!extracted) return fail(extracted.error());
    auto found = find_extracted_installer(*folder);
    if (!found) return fail("the archive holds no installer at its top level");
    installer = *found;
    // Within a ZIP archive the type follows the extension: ".msi" is MSI and anything else is
    // NSIS. A bare package takes its type from the detected kind instead.
    type = installer.extension() == ".msi" ? InstallerType::Msi : InstallerType::Nsis;
  } else {
    installer = *folder / installer_file_name(program_->product_name, update.version, *kind);
    auto written = write_new_file(installer, package);
    if (!written) return fail(written.error());
    type = *kind == PackageKind::MsiPackage ? InstallerType::Msi : InstallerType::Nsis;
  }

  // Runs before the launch because a successful start is followed at once by the exit.
  if (platform_.cleanup_before_exit) platform_.cleanup_before_exit();

  InstallerRequest request;
  request.type = type;
  request.installer_path = installer.string();
  request.install_mode = settings_->install_mode;
  request.installer_args = settings_->installer_args;
  // `arguments[0]` is the program path, so only the arguments after it pass on to the restarted
  // program.
  if (program_->arguments.size() > 1) {
    request.program_args.assign(program_->arguments.begin() + 1, program_->arguments.end());
  }
  request.restart = true;
  request.system_root = platform_.system_root ? platform_.system_root() : std::nullopt;

  InstallerCommand command = build_installer_command(request);
  if (platform_.launcher == nullptr || !platform_.launcher->start(command.file, command.parameters)) {
    return fail("the installer could not be started");
  }
  if (platform_.exit_process) platform_.exit_process();
  return true;
}

Expected<bool> Updater::replace_program(const PackageFile& package) const {
  // The package is a ZIP archive that holds the new program at its top level; the archive's
  // rules are checked whole, and nothing is unpacked but that one file.
  if (detect_package_kind(package) != PackageKind::Zip) return Failure{"the package is no ZIP archive"};
  auto entries = check_stored_zip(package);
  if (!entries) return Failure{entries.error()};
  const CheckedEntry* program_entry = nullptr;
  // There is no break, so if several entries match, the last one is used.
  for (const CheckedEntry& entry : *entries) {
    if (!entry.is_folder && entry.components.size() == 1 && entry.components[0] == PACKAGE_NAME) {
      program_entry = &entry;
    }
  }
  if (program_entry == nullptr) return Failure{"the archive holds no program at its top level"};
  // A program that this system could not start would leave nothing to start the next time.
  std::array<std::uint8_t, 4> magic{};
  // The size check comes first so that an entry shorter than four bytes is rejected before it is
  // read; the four bytes must be the ELF magic.
  if (program_entry->size < magic.size() || !package.read(program_entry->data_offset, magic) ||
      magic != std::array<std::uint8_t, 4>{0x7F, 'E', 'L', 'F'}) {
    return Failure{"the archive's program is no ELF file"};
  }

  auto executable = platform_.executable_path ? platform_.executable_path() : std::nullopt;
  if (!executable) return Failure{"the program's own file cannot be determined"};
  auto placed = replace_program_file(*executable, package, program_entry->data_offset, program_entry->size);
  if (!placed) return Failure{placed.error()};
  // The former program stays as the previous one until the new one has proven itself.
  auto replaced = begin_trial(*placed);
  if (!replaced) {
    restore_former_program(*placed);
    return Failure{replaced.error()};
  }

  if (platform_.cleanup_before_exit) platform_.cleanup_before_exit();
  // Drops the program path, as for the installer: {"/opt/app", "--x"} gives {"--x"}, while a
  // vector with only the path, or an empty one, gives no arguments.
  const std::vector<std::string> arguments(program_->arguments.size() > 1 ? program_->arguments.begin() + 1
                                                                          : program_->arguments.end(),
                                           program_->arguments.end());
  std::unique_ptr<StartedProgram> started =
      platform_.program_starter ? platform_.program_starter->start(*executable, arguments) : nullptr;
  // From here on, each failure returns through `abandon_trial`, which brings the previous program
  // back and removes the trial record.
  if (!started) {
    abandon_trial(*replaced);
    return Failure{"the new program could not be started"};
  }
  // A new program that cannot show its window (a library it needs is missing) is stopped here and
  // the former one keeps running; one that fails later is undone at the next start.
  if (started->wait_for_confirmation(START_CONFIRMATION_LIMIT) != StartedProgram::Confirmation::confirmed) {
    started->stop();
    abandon_trial(*replaced);
    return Failure{"the new program did not confirm its start"};
  }
  if (platform_.exit_process) platform_.exit_process();
  return true;
}

UpdateComponent::UpdateComponent(std::vector<std::string> program_arguments, UpdateTarget target)
    : arguments_(std::move(program_arguments)), target_(std::move(target)) {}

void UpdateComponent::setup(const CompiledAppConfig& config) {
  auto found = config.pluginSettings.find("updater");
  // Without an "updater" key, the settings are read from a null JSON value, and it is up to
  // `read_updater_settings` whether that passes.
  auto settings = read_updater_settings(found == config.pluginSettings.end() ? nlohmann::json() : found->second);
  if (!settings) throw std::runtime_error("updater settings: " + settings.error());
  auto version = parse_semantic_version(config.identity.version);
  if (!version) throw std::runtime_error("the program's version is no semantic version: " + config.identity.version);

  ProgramFacts program;
  program.current_version = std::move(*version);
  program.product_name = config.identity.productName;
  program.target = target_;
  program.arguments = arguments_;
  // The two shared objects are set only after both parsings succeed, so a throwing `setup` leaves
  // no partial settings behind.
  settings_ = std::make_shared<const UpdaterSettings>(std::move(*settings));
  program_ = std::make_shared<const ProgramFacts>(std::move(program));
}

Expected<Updater> UpdateComponent::obtain_updater(UpdatePlatform platform) const {
  // These are checked in order: not set up, no endpoint, no program path, then no folder for that
  // path. Each yields its own failure, and no updater is built until all pass.
  if (!settings_) return Failure{"the update component was not set up"};
  if (settings_->endpoints.empty()) return Failure{"the updater has no endpoint"};
  auto executable = platform.executable_path ? platform.executable_path() : std::nullopt;
  if (!executable) return Failure{"the program's own file cannot be determined"};
  if (!executable->has_parent_path()) return Failure{"the folder of the program's own file cannot be determined"};
  return Updater(settings_, program_, std::move(platform));
}

}  // namespace tormelbrook::update
