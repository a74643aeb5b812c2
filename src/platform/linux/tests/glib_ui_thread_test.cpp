#include <gtest/gtest.h>
#include <glib.h>

#include <thread>

#include "linux_services.hpp"

using namespace tormelbrook;

// Work handed to the UI thread runs there, on a later turn of its loop, whoever hands it over and
// whether or not the loop is turning at that moment.
namespace {

struct Recorded {
  bool ran = false;
  std::thread::id on;
};

void turn_loop_until_ran(const Recorded& recorded) {
  const gint64 give_up = g_get_monotonic_time() + 20 * G_USEC_PER_SEC;
  while (!recorded.ran && g_get_monotonic_time() < give_up) g_main_context_iteration(nullptr, TRUE);
}

}  // namespace

TEST(GlibUiThread, WorkPostedFromAnotherThreadWaitsForTheUiThreadsLoop) {
  linux_host::GlibUiThread ui;
  Recorded recorded;
  // The UI thread is between two turns of its loop here, so the context is free to take.
  std::thread worker([&] {
    ui.post([&] {
      recorded.ran = true;
      recorded.on = std::this_thread::get_id();
    });
  });
  worker.join();
  EXPECT_FALSE(recorded.ran);
  turn_loop_until_ran(recorded);
  EXPECT_TRUE(recorded.ran);
  EXPECT_EQ(recorded.on, std::this_thread::get_id());
}

TEST(GlibUiThread, WorkPostedOnTheUiThreadRunsOnALaterTurn) {
  linux_host::GlibUiThread ui;
  Recorded recorded;
  ui.post([&] { recorded.ran = true; });
  EXPECT_FALSE(recorded.ran);
  turn_loop_until_ran(recorded);
  EXPECT_TRUE(recorded.ran);
}
