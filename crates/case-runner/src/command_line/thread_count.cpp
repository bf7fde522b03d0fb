/*
 * Chooses how many cases run at once: --test-threads first, then the thread-count variable, then
 * the processors the process may use.
 */
#include "command_line/thread_count.hpp"

#include <sched.h>
#include <unistd.h>

namespace case_runner::detail {

std::expected<std::size_t, SettingFailure> run_thread_count(const RunSettings& settings,
                                                            const Environment& env) {
  if (settings.test_threads) return *settings.test_threads;
  const auto from_env = thread_count_from_env(env);
  if (!from_env) return std::unexpected(from_env.error());
  return from_env->value_or(available_processors());
}

std::size_t available_processors() noexcept {
  cpu_set_t set;
  CPU_ZERO(&set);
  // The affinity mask counts only processors this process may run on, which can be fewer than are
  // online. If that call fails, the online count is used, then 1.
  if (sched_getaffinity(0, sizeof set, &set) == 0) {
    const int count = CPU_COUNT(&set);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<std::size_t>(online) : 1;
}

}  // namespace case_runner::detail
