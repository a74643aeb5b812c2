#pragma once

#include "rendering_choice.hpp"

namespace tormelbrook::linux_host {

// Lists the EGL devices and their extensions. Needs no display and loads no driver, so it can
// run before GTK starts.
GraphicsReport probe_graphics();

}  // namespace tormelbrook::linux_host
