/*
 * Tests TaskRuntime: blocking jobs run apart from the workers that run spawned tasks, several side
 * by side, and their results or exceptions come back through futures.
 */
#include <gtest/gtest.h>

#include <latch>

#include "lib/task_runtime.hpp"

using namespace tormelbrook;

TEST(TaskRuntime, BlockingWorkDoesNotHoldTheWorkers) {
  // With one worker, the spawned task can only finish in time if the blocked job is not occupying
  // that worker.
  TaskRuntime runtime(/*workers=*/1);
  std::promise<void> unblock;
  auto blocked = runtime.spawn_blocking([f = unblock.get_future().share()] {
    f.wait();
    return 7;
  });
  std::promise<int> task_done;
  runtime.spawn([&] { task_done.set_value(1); });
  auto done = task_done.get_future();
  ASSERT_EQ(done.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  unblock.set_value();
  EXPECT_EQ(blocked.get(), 7);
}

TEST(TaskRuntime, RunsManyBlockingJobsAtOnce) {
  // Eight jobs waiting on one latch each need their own thread, so at least eight blocking jobs
  // must run at once beside two workers.
  TaskRuntime runtime(2, 16);
  std::latch all_waiting(8);
  std::vector<std::future<int>> results;
  for (int i = 0; i < 8; ++i) {
    results.push_back(runtime.spawn_blocking([&, i] {
      all_waiting.arrive_and_wait();  // only returns when eight run side by side
      return i;
    }));
  }
  for (int i = 0; i < 8; ++i) {
    ASSERT_EQ(results[i].wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(results[i].get(), i);
  }
}

TEST(TaskRuntime, PassesAnExceptionOfABlockingJobOn) {
  TaskRuntime runtime;
  auto failing = runtime.spawn_blocking([]() -> int { throw std::runtime_error("no"); });
  EXPECT_THROW(failing.get(), std::runtime_error);
}
