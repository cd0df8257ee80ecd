/*
 * Chooses a thread count and runs work on that many threads, the caller's included. The threads
 * share one exception slot under a mutex, and the first exception stored there wins. It is read
 * without the lock at the end, after the joins.
 */
#include "api/worker_threads.h"

#include <sched.h>

#include <mutex>
#include <thread>
#include <vector>

namespace quilar::detail {

unsigned ThreadCount(unsigned asked) {
  if (asked > 0) return asked;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<unsigned>(count);
  }
  const unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? cores : 1;
}

void RunInThreads(unsigned count, const std::function<void(unsigned)>& work,
                  const std::function<void()>& stop) {
  std::mutex mutex;
  std::exception_ptr first;
  const auto guarded = [&](unsigned i) {
    try {
      work(i);
    } catch (...) {
      {
        const std::lock_guard<std::mutex> lock(mutex);
        if (!first) first = std::current_exception();
      }
      // Called after the lock is released, so a slow stop does not hold up other failing threads.
      if (stop) stop();
    }
  };
  std::vector<std::thread> threads;
  try {
    threads.reserve(count > 0 ? count - 1 : 0);
    for (unsigned i = 1; i < count; ++i) threads.emplace_back(guarded, i);
  } catch (...) {
    {
      const std::lock_guard<std::mutex> lock(mutex);
      if (!first) first = std::current_exception();
    }
    // Threads already started must still be joined, as destroying a joinable std::thread ends the
    // program.
    if (stop) stop();
  }
  if (count > 0) guarded(0);
  for (std::thread& thread : threads) thread.join();
  if (first) std::rethrow_exception(first);
}

}  // namespace quilar::detail
