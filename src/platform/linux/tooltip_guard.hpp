#pragma once

#include <gtk/gtk.h>

namespace tormelbrook::linux_host {

// WebKit learns the tooltip of what lies under the mouse only when the mouse moves. A click that
// takes the element away (a button that opens another screen, a dialog's close button) leaves its
// tooltip to come back over whatever took its place. From a press of a mouse button or a key until
// the mouse moves again, the web view shows no tooltip.
void guard_tooltips(GtkWidget* web_view);

}  // namespace tormelbrook::linux_host
