#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

namespace tormelbrook {

// The asynchronous task runtime: a fixed pool of workers for tasks, and a pool for blocking work
// (dialogs, file and network waits) that grows on demand so a waiting job never holds a worker.
// Nothing here touches the UI: results go back through UiThread::post or a Responder.
class TaskRuntime {
 public:
  explicit TaskRuntime(std::size_t workers = 0, std::size_t max_blocking_threads = 64);
  ~TaskRuntime();
  TaskRuntime(const TaskRuntime&) = delete;
  TaskRuntime& operator=(const TaskRuntime&) = delete;

  // Starts a detached task on a worker; nothing waits for it or cancels it.
  void spawn(std::function<void()> task);

  // Runs a blocking job on the blocking pool and lets go of it: the job answers for itself. This is
  // how a command waits for a dialog, the network or a slow disk without holding a worker.
  void spawn_blocking_detached(std::function<void()> job) { enqueue_blocking(std::move(job)); }

  // Runs a blocking job on the blocking pool; the future carries its result or exception. Waiting
  // for it on a worker would hold that worker: tasks hand their rest to the pool instead.
  template <class F>
  auto spawn_blocking(F job) -> std::future<decltype(job())> {
    using Result = decltype(job());
    auto packaged = std::make_shared<std::packaged_task<Result()>>(std::move(job));
    auto future = packaged->get_future();
    enqueue_blocking([packaged] { (*packaged)(); });
    return future;
  }

 private:
  struct Pool {
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<std::function<void()>> queue;
    std::vector<std::thread> threads;
    std::size_t idle = 0;
  };

  void enqueue_blocking(std::function<void()> job);
  void work(Pool& pool);

  Pool workers_;
  Pool blocking_;
  std::size_t max_blocking_threads_;
  std::atomic<bool> stopping_{false};
};

}  // namespace tormelbrook
