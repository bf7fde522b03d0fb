#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <vector>

namespace case_runner::detail {

// An unbounded many-senders, one-receiver queue: how case threads hand their
// results to the main thread. Room for `usual_depth` values is made up front,
// so that senders do not allocate while no more are waiting: a thread that
// never allocates costs the allocator nothing (no per-thread cache, no arena).
// Thread-safe.
template <typename T>
class Channel {
 public:
  explicit Channel(std::size_t usual_depth = 0) { queue_.reserve(usual_depth); }

  void send(T value) {
    {
      std::lock_guard lock(mutex_);
      queue_.push_back(std::move(value));
    }
    ready_.notify_one();
  }

  // Waits for the next value.
  T receive() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return !queue_.empty(); });
    return pop(lock);
  }

  // Waits for the next value until `deadline`; empty when it passed first. A
  // value already waiting is returned even when the deadline has passed.
  std::optional<T> receive_until(std::chrono::steady_clock::time_point deadline) {
    std::unique_lock lock(mutex_);
    if (!ready_.wait_until(lock, deadline, [&] { return !queue_.empty(); })) return std::nullopt;
    return pop(lock);
  }

 private:
  // First in, first out; the queue is short (about one value per running
  // case), so moving the rest up is cheap.
  T pop(std::unique_lock<std::mutex>&) {
    T value = std::move(queue_.front());
    queue_.erase(queue_.begin());
    return value;
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::vector<T> queue_;
};

}  // namespace case_runner::detail
