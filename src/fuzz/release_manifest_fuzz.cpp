// The update source's answer, read as a release manifest: any JSON, any text.
#include <cstddef>
#include <cstdint>

#include <nlohmann/json.hpp>

#include "fuzz/fuzz_check.hpp"
#include "lib/update/release_manifest.hpp"

using namespace tormelbrook::update;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const nlohmann::json document = nlohmann::json::parse(data, data + size, nullptr, false);
  if (document.is_discarded()) return 0;
  auto manifest = read_release_manifest(document);
  if (!manifest) return 0;
  // A manifest that reads gives a download for this program's keys or none, never a half entry.
  FUZZ_CHECK(manifest->platforms.has_value() != manifest->flat.has_value());
  auto entry = choose_platform_entry(*manifest, platform_keys("windows", "x86_64", InstallerKind::Nsis));
  if (manifest->flat) FUZZ_CHECK(entry.has_value());
  return 0;
}
