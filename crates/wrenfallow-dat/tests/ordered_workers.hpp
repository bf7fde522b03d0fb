#pragma once

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "case_runner/output.hpp"

// Computes work(0), work(1), ... work(count - 1) on helper threads and hands
// the results to one consumer strictly in index order. The helpers run at
// most `window` indices ahead of the consumer, so no more than `window`
// results exist at once besides the ones being computed. An exception thrown
// by work(i) is rethrown by the take() that would have returned result i, on
// the consumer's thread, as if the consumer had called work(i) itself. With
// no helper thread (none asked for, or none could be started) take() calls
// work itself. The helpers are started with the case runner's capturing
// threads, so anything they print belongs to the case. Destruction stops the
// helpers after the item each is working on and joins them, also while the
// consumer's stack unwinds. One consumer thread; work must be safe to call
// from several threads at once.
template <typename Result>
class OrderedWorkers {
 public:
  OrderedWorkers(std::size_t count, std::size_t helpers, std::size_t window,
                 std::function<Result(std::size_t)> work)
      : count_(count), work_(std::move(work)), slots_(window == 0 ? 1 : window) {
    threads_.reserve(helpers);
    for (std::size_t k = 0; k < helpers && k < count; ++k) {
      try {
        threads_.push_back(case_runner::spawn_capturing_thread([this] { run(); }));
      } catch (const std::system_error&) {
        break;  // as many helpers as the system gives; take() covers none
      }
    }
  }

  OrderedWorkers(const OrderedWorkers&) = delete;
  OrderedWorkers& operator=(const OrderedWorkers&) = delete;

  ~OrderedWorkers() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    room_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  // The result of the next index in order, waiting for it if need be. Call
  // at most `count` times.
  Result take() {
    if (threads_.empty()) return work_(taken_++);
    std::unique_lock lock(mutex_);
    Outcome& slot = slots_[taken_ % slots_.size()];
    ready_.wait(lock, [&] { return slot.stored; });
    Outcome outcome = std::exchange(slot, Outcome{});
    ++taken_;
    lock.unlock();
    room_.notify_all();
    if (outcome.value) return std::move(*outcome.value);
    std::rethrow_exception(outcome.error);
  }

 private:
  // A slot's content: stored once the helper is done, then a value or the
  // exception work threw.
  struct Outcome {
    std::optional<Result> value;
    std::exception_ptr error;
    bool stored = false;
  };

  void run() {
    for (;;) {
      std::size_t index = 0;
      {
        std::unique_lock lock(mutex_);
        // Slot index % window is free once the consumer has taken the
        // result that used it before: index - window < taken_.
        room_.wait(lock, [&] { return stopping_ || claimed_ >= count_ || claimed_ < taken_ + slots_.size(); });
        if (stopping_ || claimed_ >= count_) return;
        index = claimed_++;
      }
      Outcome outcome;
      outcome.stored = true;
      try {
        outcome.value.emplace(work_(index));
      } catch (...) {
        outcome.error = std::current_exception();
      }
      {
        const std::lock_guard lock(mutex_);
        slots_[index % slots_.size()] = std::move(outcome);
      }
      ready_.notify_one();
    }
  }

  const std::size_t count_;
  const std::function<Result(std::size_t)> work_;
  std::mutex mutex_;
  std::condition_variable ready_;  // a result was stored
  std::condition_variable room_;   // a result was taken, or stopping
  std::vector<Outcome> slots_;
  std::size_t claimed_ = 0;
  std::size_t taken_ = 0;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};
