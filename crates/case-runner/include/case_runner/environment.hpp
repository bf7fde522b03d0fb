#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace case_runner {

// Names of the environment settings. Users and scripts rely on them.
inline constexpr std::string_view kThreadsVar = "WRENFALLOW_TEST_THREADS";
inline constexpr std::string_view kNoCaptureVar = "WRENFALLOW_TEST_NOCAPTURE";
inline constexpr std::string_view kTimeUnitVar = "WRENFALLOW_TEST_TIME_UNIT";
inline constexpr std::string_view kTimeIntegrationVar = "WRENFALLOW_TEST_TIME_INTEGRATION";
inline constexpr std::string_view kTimeDoctestVar = "WRENFALLOW_TEST_TIME_DOCTEST";
inline constexpr std::string_view kShuffleVar = "WRENFALLOW_TEST_SHUFFLE";
inline constexpr std::string_view kShuffleSeedVar = "WRENFALLOW_TEST_SHUFFLE_SEED";
inline constexpr std::string_view kUnstableVar = "WRENFALLOW_TEST_UNSTABLE";
inline constexpr std::string_view kBacktraceVar = "WRENFALLOW_BACKTRACE";
inline constexpr std::string_view kMinStackVar = "WRENFALLOW_MIN_STACK";

// Where the runner reads its environment settings. A variable that is absent
// or whose value is not valid UTF-8 reads as no value, in every implementation.
class Environment {
 public:
  virtual ~Environment() = default;
  // The value of variable `name`, or no value (see above). Never fails. The
  // runner asks from its main thread only; each implementation states whether
  // it may be asked from several threads.
  virtual std::optional<std::string> var(std::string_view name) const = 0;
};

// The process environment, read through getenv. Safe to call from several
// threads as long as nothing changes the environment meanwhile.
class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> var(std::string_view name) const override;
};

// A fixed set of variables, for tests. Values that are not valid UTF-8 read
// as absent, as they would from the process environment. Not synchronised:
// `set` must not run while another thread reads.
class MapEnvironment final : public Environment {
 public:
  MapEnvironment() = default;
  explicit MapEnvironment(std::map<std::string, std::string, std::less<>> vars)
      : vars_(std::move(vars)) {}
  void set(std::string name, std::string value) { vars_[std::move(name)] = std::move(value); }
  std::optional<std::string> var(std::string_view name) const override;

 private:
  std::map<std::string, std::string, std::less<>> vars_;
};

}  // namespace case_runner
