/*
 * Picks software rendering only when every device EGL lists carries Mesa's software mark as a
 * whole word.
 */
#include "rendering_choice.hpp"

#include <algorithm>
#include <sstream>
#include <string_view>

namespace tormelbrook::linux_host {

namespace {

// Compares words split at whitespace, so a longer name that starts with the mark does not count.
bool has_word(const std::string& list, std::string_view word) {
  std::istringstream words(list);
  std::string each;
  while (words >> each) {
    if (each == word) return true;
  }
  return false;
}

}  // namespace

Rendering choose_rendering(const GraphicsReport& report) {
  if (!report.device_extensions) return Rendering::Hardware;
  // all_of is true on an empty list, so a report with no devices chooses software.
  const bool all_software = std::all_of(report.device_extensions->begin(), report.device_extensions->end(),
                                        [](const std::string& list) { return has_word(list, "EGL_MESA_device_software"); });
  return all_software ? Rendering::Software : Rendering::Hardware;
}

}  // namespace tormelbrook::linux_host
