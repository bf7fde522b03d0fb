/*
 * Maps a case type to its warn and critical thresholds and compares an elapsed time against them.
 * Both checks are inclusive, so a time exactly at a threshold counts.
 */
#include <chrono>

#include "case_runner/settings.hpp"

namespace case_runner {

TimeThreshold TimeOptions::threshold_for(CaseType type) const noexcept {
  switch (type) {
    case CaseType::Unit:
      return unit;
    case CaseType::Integration:
      return integration;
    case CaseType::Documentation:
      return documentation;
    // Unknown leaves the switch and takes the fixed limits below. For example, a case of that type
    // at exactly 60s is a warning but not yet critical.
    case CaseType::Unknown:
      break;
  }
  // Cases of no known type are not configurable: generous fixed limits.
  return {std::chrono::seconds(60), std::chrono::seconds(120)};
}

bool TimeOptions::is_warn(CaseType type, std::chrono::duration<double> t) const noexcept {
  return t >= threshold_for(type).warn;
}

bool TimeOptions::is_critical(CaseType type, std::chrono::duration<double> t) const noexcept {
  return t >= threshold_for(type).critical;
}

}  // namespace case_runner
