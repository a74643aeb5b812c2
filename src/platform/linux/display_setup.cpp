/*
 * Settles how the Linux host draws and which fonts the web process sees, through three calls made
 * at different times: prepare_display before GTK starts, bind_fonts_to_interface_font once GTK is
 * up, and apply_display_setup when the web context and settings exist. The DisplaySetup from the
 * first call carries the rendering choice and the reserved font file to the other two.
 */
#include "display_setup.hpp"

#include <gtk/gtk.h>

#include <string>

#include "graphics_probe.hpp"
#include "startup_environment.hpp"
#include "lib/product.hpp"

namespace tormelbrook::linux_host {

namespace {

// The family of GTK's interface font ("Cantarell 11" gives "Cantarell").
std::string interface_font_family() {
  gchar* name = nullptr;
  g_object_get(gtk_settings_get_default(), "gtk-font-name", &name, nullptr);
  // With no font setting, or a description without a family, the result is "Sans"; both the
  // description and GTK's string are freed here.
  PangoFontDescription* description = pango_font_description_from_string(name ? name : "Sans");
  const char* family = pango_font_description_get_family(description);
  std::string result = family && *family ? family : "Sans";
  pango_font_description_free(description);
  g_free(name);
  return result;
}

}  // namespace

DisplaySetup prepare_display() {
  DisplaySetup setup;
  setup.rendering = choose_rendering(probe_graphics());
  if (setup.rendering == Rendering::Software) {
    set_for_own_start("GSK_RENDERER", "cairo", false);
    // With the cairo renderer GTK has no use for OpenGL; starting it anyway costs time and memory.
    set_for_own_start("GDK_DEBUG", "gl-disable", false);
  }
  setup.fonts = reserve_font_aliases(std::filesystem::path(g_get_user_runtime_dir()) / std::string(APP_IDENTIFIER));
  if (setup.fonts) set_for_own_start("FONTCONFIG_FILE", setup.fonts->file.string(), true);
  return setup;
}

void bind_fonts_to_interface_font(const DisplaySetup& setup) {
  if (setup.fonts) write_font_aliases(*setup.fonts, interface_font_family());
}

void apply_display_setup(const DisplaySetup& setup, WebKitWebContext* context, WebKitSettings* settings) {
  // The web process gets read-only access to the folder holding fonts.conf.
  if (setup.fonts) webkit_web_context_add_path_to_sandbox(context, setup.fonts->file.parent_path().c_str(), TRUE);
  if (setup.rendering == Rendering::Software) {
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
}

}  // namespace tormelbrook::linux_host
