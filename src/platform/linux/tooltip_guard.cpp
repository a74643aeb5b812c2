/*
 * Suppresses pointer tooltips on a web view from a press until the next real pointer move, using
 * one Guard per widget. Capture-phase click and key controllers mark the guard stale. A
 * capture-phase motion controller clears it only when the coordinates differ from the last ones
 * seen. A query-tooltip handler stops the signal while the guard is stale.
 */
#include "tooltip_guard.hpp"

namespace tormelbrook::linux_host {

namespace {

// stale starts false, so tooltips work before any press. x and y start at -1, so a first motion at
// an ordinary position counts as a move.
struct Guard {
  bool stale = false;
  double x = -1, y = -1;
};

}  // namespace

void guard_tooltips(GtkWidget* web_view) {
  auto* guard = new Guard;
  // The destroy notify deletes the guard together with the widget's data, which ties its lifetime
  // to the widget whose handlers and controllers use it.
  g_object_set_data_full(G_OBJECT(web_view), "tormelbrook-tooltip-guard", guard,
                         [](gpointer data) { delete static_cast<Guard*>(data); });

  // Before WebKit's own handler: while stale, the query ends here with no tooltip.
  g_signal_connect(web_view, "query-tooltip",
                   G_CALLBACK(+[](GtkWidget* widget, int, int, gboolean keyboard, GtkTooltip*, gpointer data) -> gboolean {
                     // Keyboard tooltip queries pass through untouched. Stopping the emission
                     // keeps later handlers, WebKit's among them, from offering a tooltip.
                     if (keyboard || !static_cast<Guard*>(data)->stale) return FALSE;
                     g_signal_stop_emission_by_name(widget, "query-tooltip");
                     return FALSE;
                   }),
                   guard);

  const auto make_stale = +[](gpointer data) { static_cast<Guard*>(data)->stale = true; };

  GtkGesture* click = gtk_gesture_click_new();
  // Button 0 makes the gesture react to every mouse button, and the capture phase lets it see the
  // press before the web view does.
  gtk_gesture_single_set_button(GTK_GESTURE_SINGLE(click), 0);
  gtk_event_controller_set_propagation_phase(GTK_EVENT_CONTROLLER(click), GTK_PHASE_CAPTURE);
  g_signal_connect_swapped(click, "pressed", G_CALLBACK(make_stale), guard);
  gtk_widget_add_controller(web_view, GTK_EVENT_CONTROLLER(click));

  GtkEventController* keys = gtk_event_controller_key_new();
  gtk_event_controller_set_propagation_phase(keys, GTK_PHASE_CAPTURE);
  g_signal_connect_swapped(keys, "key-pressed", G_CALLBACK(+[](gpointer data) -> gboolean {
                             static_cast<Guard*>(data)->stale = true;
                             return FALSE;
                           }),
                           guard);
  gtk_widget_add_controller(web_view, keys);

  // A move of the mouse (not the motion a press itself may bring) lets WebKit say afresh what lies
  // under it.
  GtkEventController* motion = gtk_event_controller_motion_new();
  gtk_event_controller_set_propagation_phase(motion, GTK_PHASE_CAPTURE);
  g_signal_connect(motion, "motion", G_CALLBACK(+[](GtkEventControllerMotion*, double x, double y, gpointer data) {
                     auto* guard = static_cast<Guard*>(data);
                     // A motion at unchanged coordinates is taken as one a press brought along and
                     // leaves stale set. The position is stored either way.
                     if (x != guard->x || y != guard->y) guard->stale = false;
                     guard->x = x;
                     guard->y = y;
                   }),
                   guard);
  gtk_widget_add_controller(web_view, motion);
}

}  // namespace tormelbrook::linux_host
