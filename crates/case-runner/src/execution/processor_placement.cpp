#include "execution/processor_placement.hpp"

namespace case_runner::detail {

ProcessorPlacement::ProcessorPlacement() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 1) full_ = set;
}

bool ProcessorPlacement::narrow() const noexcept {
  if (!full_) return false;
  const int cpu = sched_getcpu();
  if (cpu < 0 || cpu >= CPU_SETSIZE || !CPU_ISSET(cpu, &*full_)) return false;
  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(cpu, &one);
  return sched_setaffinity(0, sizeof one, &one) == 0;
}

void widen_processor_set(const cpu_set_t& set) noexcept { (void)sched_setaffinity(0, sizeof set, &set); }

}  // namespace case_runner::detail
