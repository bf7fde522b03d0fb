/*
 * The constructor narrows the thread's set to its current processor, but only when that set holds
 * at least two processors. Lifted widens the set and later renews the pin. The destructor restores
 * the full set.
 */
#include "execution/processor_placement.hpp"

namespace case_runner::detail {

ProcessorPin::ProcessorPin() noexcept {
  CPU_ZERO(&full_);
  if (sched_getaffinity(0, sizeof full_, &full_) != 0 || CPU_COUNT(&full_) < 2) return;
  pinned_ = narrow();
}

ProcessorPin::~ProcessorPin() {
  if (pinned_) widen_processor_set(full_);
}

bool ProcessorPin::narrow() const noexcept {
  const int cpu = sched_getcpu();
  if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &full_)) return false;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return sched_setaffinity(0, sizeof one, &one) == 0;
}

ProcessorPin::Lifted::Lifted(ProcessorPin& pin) noexcept : pin_(pin) {
  if (pin_.pinned_) widen_processor_set(pin_.full_);
}

ProcessorPin::Lifted::~Lifted() {
  // Renewal may land on a different processor; a failed narrow clears pinned_, so neither the
  // destructor nor a later Lifted widens again.
  if (pin_.pinned_) pin_.pinned_ = pin_.narrow();
}

void widen_processor_set(const cpu_set_t& set) noexcept { (void)sched_setaffinity(0, sizeof set, &set); }

}  // namespace case_runner::detail
