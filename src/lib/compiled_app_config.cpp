#include <nlohmann/json.hpp>

#include "lib/app_config.hpp"

// Apart from create_app_config, so that a program that only passes a configuration on does not
// need the compiled-in settings that building one reads.
namespace tormelbrook {

CompiledAppConfig::CompiledAppConfig() = default;
CompiledAppConfig::CompiledAppConfig(const CompiledAppConfig&) = default;
CompiledAppConfig::CompiledAppConfig(CompiledAppConfig&&) noexcept = default;
CompiledAppConfig& CompiledAppConfig::operator=(const CompiledAppConfig&) = default;
CompiledAppConfig& CompiledAppConfig::operator=(CompiledAppConfig&&) noexcept = default;
CompiledAppConfig::~CompiledAppConfig() = default;

}  // namespace tormelbrook
