#pragma once

#include <expected>

#include "case_runner/environment.hpp"
#include "case_runner/settings.hpp"

namespace case_runner::detail {

// Time options with each case type's thresholds taken from its variable
// ("WARN,CRITICAL" in milliseconds), read in the order unit, integration,
// documentation; an absent variable keeps that type's defaults. The first
// unusable value is the failure.
std::expected<TimeOptions, SettingFailure> time_options_from_env(bool enforce,
                                                                 const Environment& env);

}  // namespace case_runner::detail
