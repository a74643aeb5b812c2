/*
 * Collects the extension string of each EGL device through EGL_EXT_device_enumeration, and leaves
 * the report empty when that extension is missing or a query fails.
 */
#include "graphics_probe.hpp"

#include <epoxy/egl.h>

namespace tormelbrook::linux_host {

GraphicsReport probe_graphics() {
  GraphicsReport report;
  if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_EXT_device_enumeration")) return report;
  EGLint count = 0;
  // The count is asked for first, then that many devices; the list is shrunk to the count the
  // second call returns.
  if (!eglQueryDevicesEXT(0, nullptr, &count) || count < 0) return report;
  std::vector<EGLDeviceEXT> devices(static_cast<std::size_t>(count));
  if (count > 0 && !eglQueryDevicesEXT(count, devices.data(), &count)) return report;
  devices.resize(static_cast<std::size_t>(count));
  std::vector<std::string> extensions;
  for (EGLDeviceEXT device : devices) {
    const char* list = eglQueryDeviceStringEXT(device, EGL_EXTENSIONS);
    extensions.emplace_back(list ? list : "");
  }
  report.device_extensions = std::move(extensions);
  return report;
}

}  // namespace tormelbrook::linux_host
