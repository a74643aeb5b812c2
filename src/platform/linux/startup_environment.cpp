#include "startup_environment.hpp"

#include <optional>
#include <utility>
#include <vector>

namespace tormelbrook::linux_host {

namespace {

// Each variable set for our own start, with its earlier value (none: it was not set). Written
// before other threads run, only read afterwards.
std::vector<std::pair<std::string, std::optional<std::string>>>& own_variables() {
  static std::vector<std::pair<std::string, std::optional<std::string>>> variables;
  return variables;
}

}  // namespace

void set_for_own_start(const char* name, const std::string& value, bool replace) {
  const char* before = g_getenv(name);
  if (before && !replace) return;
  own_variables().emplace_back(name, before ? std::optional<std::string>(before) : std::nullopt);
  g_setenv(name, value.c_str(), TRUE);
}

gchar** environment_for_other_programs() {
  gchar** environment = g_get_environ();
  for (const auto& [name, before] : own_variables()) {
    environment = before ? g_environ_setenv(environment, name.c_str(), before->c_str(), TRUE)
                         : g_environ_unsetenv(environment, name.c_str());
  }
  return environment;
}

}  // namespace tormelbrook::linux_host
