#pragma once

#include <cstddef>
#include <expected>

#include "case_runner/environment.hpp"
#include "case_runner/settings.hpp"

namespace case_runner::detail {

// The number of cases a run may run at once: --test-threads, else the
// thread-count variable, else the processors available to the process. A
// variable that is not a positive integer is a SettingFailure.
std::expected<std::size_t, SettingFailure> run_thread_count(const RunSettings& settings,
                                                            const Environment& env);

// The processors this process may run on, or 1 when that cannot be told.
std::size_t available_processors() noexcept;

}  // namespace case_runner::detail
