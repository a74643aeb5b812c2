#pragma once

#include <webkit/webkit.h>

#include <optional>

#include "font_aliases.hpp"
#include "rendering_choice.hpp"

namespace tormelbrook::linux_host {

// How this machine draws the window and the page. GTK, the web process and fontconfig read what
// is set here from the environment when they start, so it is settled before GTK starts, while no
// other thread runs.
struct DisplaySetup {
  Rendering rendering = Rendering::Hardware;
  std::optional<FontAliases> fonts;
};

// On software OpenGL only: GTK's cairo renderer and no OpenGL in GTK at all (unless GSK_RENDERER
// or GDK_DEBUG say otherwise). Reserves the fontconfig aliases for the style sheet's missing
// families in the user's runtime folder.
DisplaySetup prepare_display();

// Once GTK has started, before the web process: binds the missing families to GTK's interface font.
void bind_fonts_to_interface_font(const DisplaySetup& setup);

// Gives the web context and the web view's settings their part: the font configuration's folder
// inside the web process's sandbox, and no accelerated compositing on software OpenGL.
void apply_display_setup(const DisplaySetup& setup, WebKitWebContext* context, WebKitSettings* settings);

}  // namespace tormelbrook::linux_host
