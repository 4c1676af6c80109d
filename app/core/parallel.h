// The one way the methods run work on threads.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

namespace bz {

// Runs work(k) for k = 0..count-1, work(0) on the calling thread and every
// other k on a thread of its own, and returns when all have ended. Every
// thread is joined on every path; the first exception (by k) is rethrown
// then. With count <= 1 it is a plain call of work(0).
template <class F>
void parallel_for(int32_t count, const F& work) {
  if (count <= 1) {
    work(0);
    return;
  }
  std::vector<std::exception_ptr> errors(static_cast<size_t>(count));
  std::vector<std::thread> pool;
  pool.reserve(static_cast<size_t>(count - 1));
  auto guarded = [&](int32_t k) {
    try {
      work(k);
    } catch (...) {
      errors[static_cast<size_t>(k)] = std::current_exception();
    }
  };
  try {
    for (int32_t k = 1; k < count; ++k) pool.emplace_back(guarded, k);
  } catch (...) {  // no thread could be started: those running end first
    for (std::thread& th : pool) th.join();
    throw;
  }
  guarded(0);
  for (std::thread& th : pool) th.join();
  for (const std::exception_ptr& e : errors)
    if (e) std::rethrow_exception(e);
}

// Runs work(t, k) for k = 0..tasks-1 on min(threads, tasks) threads through
// parallel_for (t the thread, 0 the caller's), each thread taking the next k
// as it becomes free, so k are started in ascending order. After an error no
// further k is started, and the error is rethrown once all have ended.
template <class F>
void parallel_queue(int64_t tasks, int32_t threads, const F& work) {
  const int32_t count = static_cast<int32_t>(std::clamp<int64_t>(tasks, 1, std::max(threads, 1)));
  std::atomic<int64_t> next{0};
  parallel_for(count, [&](int32_t t) {
    try {
      for (int64_t k; (k = next.fetch_add(1)) < tasks;) work(t, k);
    } catch (...) {
      next.store(tasks);
      throw;
    }
  });
}

}  // namespace bz
