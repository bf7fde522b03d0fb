#pragma once

#include <sched.h>

namespace case_runner::detail {

// Keeps the thread that starts case threads on one processor for as long as
// it lives. A new thread starts on its creator's processor, so it is queued
// right there and runs as soon as the creator waits for it; without the pin
// it would start on an idle processor, and on a virtual machine waking an
// idle processor (and later the creator's, when it has gone idle waiting)
// costs far more than a short case. Pinning once for the whole run, rather
// than around each thread's creation, saves two system calls per case. A
// thread created while the pin holds widens its own set back first thing
// (widen_processor_set() with widen_to()), so the case, and every thread it
// starts, sees the set the process had. Made, used and destroyed on one
// thread.
class ProcessorPin {
 public:
  // Reads the calling thread's processor set and narrows it to the processor
  // the thread runs on. When the set cannot be read or changed (or holds a
  // single processor), the pin does nothing.
  ProcessorPin() noexcept;
  // Gives the thread back the set read at construction.
  ~ProcessorPin();
  ProcessorPin(const ProcessorPin&) = delete;
  ProcessorPin& operator=(const ProcessorPin&) = delete;

  // The set read at construction, for a thread created under the pin to
  // widen to; null when nothing is narrowed.
  const cpu_set_t* widen_to() const noexcept { return pinned_ ? &full_ : nullptr; }

  // While alive, the pinning thread has its full set back (a case that runs
  // on it must see the process's set); the pin is renewed afterwards, on
  // whichever processor the thread runs on then.
  class Lifted {
   public:
    explicit Lifted(ProcessorPin& pin) noexcept;
    ~Lifted();
    Lifted(const Lifted&) = delete;
    Lifted& operator=(const Lifted&) = delete;

   private:
    ProcessorPin& pin_;
  };

 private:
  // Narrows to the current processor; false when nothing changed.
  bool narrow() const noexcept;

  cpu_set_t full_{};
  bool pinned_ = false;
};

// Gives the calling thread the processor set `set`; failures are ignored
// (the thread keeps the set it has).
void widen_processor_set(const cpu_set_t& set) noexcept;

}  // namespace case_runner::detail
