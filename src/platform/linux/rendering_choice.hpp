#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tormelbrook::linux_host {

// What EGL says about the machine's graphics devices: each device's extension list, or nothing
// when EGL cannot list its devices.
struct GraphicsReport {
  std::optional<std::vector<std::string>> device_extensions;
};

enum class Rendering { Hardware, Software };

// Only software OpenGL (Mesa's llvmpipe and its kin) on the machine: the processor draws anyway,
// and GTK's cairo renderer and a web view without accelerated compositing show the same page with
// far less memory. One device that is not software, or devices EGL cannot list, keep the defaults.
Rendering choose_rendering(const GraphicsReport& report);

}  // namespace tormelbrook::linux_host
