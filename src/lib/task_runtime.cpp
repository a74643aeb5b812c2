/*
 * Runs closures on two thread pools that share one stopping flag. One pool has a fixed set of
 * workers made at construction, fed by `spawn`. The other starts threads only as queued jobs
 * outnumber idle threads, up to a cap, and is fed by `enqueue_blocking`. Both pools run the same
 * loop in `work`, which pulls jobs until stopping is set and the queue is empty. The destructor
 * wakes both pools and joins every thread, so queued jobs still run first.
 */
#include "lib/task_runtime.hpp"

#include <algorithm>

namespace tormelbrook {

TaskRuntime::TaskRuntime(std::size_t workers, std::size_t max_blocking_threads)
    : max_blocking_threads_(std::max<std::size_t>(1, max_blocking_threads)) {
  // Zero asks for the machine's hardware threads, but never fewer than two.
  if (workers == 0) workers = std::max(2u, std::thread::hardware_concurrency());
  std::lock_guard lock(workers_.mutex);
  for (std::size_t i = 0; i < workers; ++i) workers_.threads.emplace_back([this] { work(workers_); });
}

TaskRuntime::~TaskRuntime() {
  for (Pool* pool : {&workers_, &blocking_}) {
    {
      std::lock_guard lock(pool->mutex);
      // The flag is set under each pool's mutex so that a thread about to wait cannot miss the
      // notification that follows.
      stopping_ = true;
    }
    pool->wake.notify_all();
  }
  for (Pool* pool : {&workers_, &blocking_}) {
    for (auto& thread : pool->threads) thread.join();
  }
}

void TaskRuntime::spawn(std::function<void()> task) {
  {
    std::lock_guard lock(workers_.mutex);
    workers_.queue.push_back(std::move(task));
  }
  workers_.wake.notify_one();
}

void TaskRuntime::enqueue_blocking(std::function<void()> job) {
  {
    std::lock_guard lock(blocking_.mutex);
    blocking_.queue.push_back(std::move(job));
    // A new thread is started only when the queued jobs outnumber the idle threads. For example,
    // with 1 idle thread and 2 queued jobs one more thread starts, unless `max_blocking_threads_`
    // is reached; past the cap, jobs wait in the queue.
    if (blocking_.idle < blocking_.queue.size() && blocking_.threads.size() < max_blocking_threads_) {
      blocking_.threads.emplace_back([this] { work(blocking_); });
    }
  }
  blocking_.wake.notify_one();
}

void TaskRuntime::work(Pool& pool) {
  std::unique_lock lock(pool.mutex);
  for (;;) {
    // `idle` counts the threads parked in the wait, so `enqueue_blocking` can tell whether one is
    // free.
    ++pool.idle;
    pool.wake.wait(lock, [&] { return stopping_ || !pool.queue.empty(); });
    --pool.idle;
    // Waking with jobs still queued takes the next one even when stopping, so the queue drains
    // before the thread ends.
    if (pool.queue.empty()) return;  // stopping and nothing left
    auto job = std::move(pool.queue.front());
    pool.queue.pop_front();
    lock.unlock();
    job();
    lock.lock();
  }
}

}  // namespace tormelbrook
