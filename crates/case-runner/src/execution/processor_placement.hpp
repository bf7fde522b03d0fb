#pragma once

#include <sched.h>

#include <optional>

namespace case_runner::detail {

// Starting a thread on the processor its creator runs on. A new thread
// normally starts on an idle processor, and on a virtual machine waking an
// idle processor (and later the creator's, when it has gone idle waiting)
// costs far more than a short case. While the creator's processor set is
// narrowed to its current processor the new thread is queued right there and
// runs as soon as the creator waits; the thread widens its own set back
// first thing, so the case, and every thread it starts, sees the set the
// process had. Used by one thread at a time.
class ProcessorPlacement {
 public:
  // Reads the calling thread's processor set. When it cannot be read (or
  // holds a single processor), placement does nothing.
  ProcessorPlacement() noexcept;

  // Narrows the calling thread's set to the processor it runs on; false when
  // nothing changed (then the set need not be widened).
  bool narrow() const noexcept;
  // The set read at construction, for the new thread to widen to; empty
  // when placement does nothing.
  const std::optional<cpu_set_t>& full_set() const noexcept { return full_; }

 private:
  std::optional<cpu_set_t> full_;
};

// Gives the calling thread the processor set `set`; failures are ignored
// (the thread keeps the set it has).
void widen_processor_set(const cpu_set_t& set) noexcept;

}  // namespace case_runner::detail
