#include "scheduler.hpp"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>
#include <source_location>
#include <utility>

#include "execution/outcome.hpp"
#include "execution/run_state.hpp"

namespace case_runner::detail {
namespace {

using Clock = std::chrono::steady_clock;

class Scheduler {
 public:
  Scheduler(std::span<const CaseDescriptor> cases, const ScheduleConfig& config,
            RunReport& report, RunState& state)
      : cases_(cases), config_(config), report_(report), state_(state) {}

  ScheduleResult run() {
    for (;;) {
      while (running_.size() < config_.thread_count && next_ < cases_.size()) {
        if (auto failure = start_next()) return stop(std::move(failure));
      }
      if (running_.empty()) return {};
      auto message = wait_for_result();
      if (!message) return stop(std::move(message.error()));
      auto outcome = finish(std::move(*message));
      if (!outcome) return stop(std::move(outcome.error()));
      if (config_.fail_fast && outcome->is_failure()) return stop(std::nullopt);
    }
  }

 private:
  bool gives_notices() const { return config_.thread_count > 1; }

  static ScheduleFailure write_failure(wrenfallow::io::IoError error) {
    return {ScheduleFailure::Kind::ReportWrite, std::move(error), {}};
  }

  std::optional<ScheduleFailure> start_next() {
    const std::size_t slot = next_++;
    const CaseDescriptor& c = cases_[slot];
    if (auto written = report_.case_start(c); !written) return write_failure(written.error());
    if (!config_.run_cases || c.ignored) {
      results_->send({slot, Outcome{OutcomeKind::Ignored, {}}, std::nullopt, {}});
      running_.emplace(slot, StartedCase());
      return std::nullopt;
    }
    auto started = start_case(c, slot, config_.case_config, results_, stacks_, &pin_);
    if (!started) {
      return ScheduleFailure{ScheduleFailure::Kind::ThreadSpawn, std::move(started.error()),
                             FailureSite::from(std::source_location::current())};
    }
    running_.emplace(slot, std::move(*started));
    if (gives_notices()) deadlines_.emplace_back(Clock::now() + config_.long_running_after, slot);
    return std::nullopt;
  }

  // The next result, giving long-running notices while waiting.
  std::expected<CaseResultMessage, ScheduleFailure> wait_for_result() {
    // One case at a time: its result is sent before its thread ends, so
    // waiting for the end alone costs one wake-up instead of two.
    if (config_.thread_count == 1 && running_.size() == 1) running_.begin()->second.join();
    while (!deadlines_.empty()) {
      if (auto message = results_->receive_until(deadlines_.front().first)) return std::move(*message);
      const std::size_t slot = deadlines_.front().second;
      deadlines_.pop_front();
      if (!running_.contains(slot)) continue;
      if (auto written = report_.long_running(cases_[slot]); !written) {
        return std::unexpected(write_failure(written.error()));
      }
    }
    return results_->receive();
  }

  std::expected<Outcome, ScheduleFailure> finish(CaseResultMessage message) {
    auto node = running_.extract(message.slot);
    const bool helper_failed = node.mapped().join();
    CompletedCase completed{&cases_[message.slot], settle_outcome(std::move(message.outcome), helper_failed),
                            message.exec_time, std::move(message.captured_output)};
    const CompletedCase& recorded = record_result(state_, std::move(completed));
    if (auto written = report_.case_result(recorded, state_); !written) {
      return std::unexpected(write_failure(written.error()));
    }
    return recorded.outcome;
  }

  ScheduleResult stop(std::optional<ScheduleFailure> failure) {
    ScheduleResult result{std::move(failure), false};
    for (auto& [slot, started] : running_) {
      if (started.has_thread()) result.abandoned_running_cases = true;
      started.detach();
    }
    running_.clear();
    return result;
  }

  std::span<const CaseDescriptor> cases_;
  const ScheduleConfig& config_;
  RunReport& report_;
  RunState& state_;
  // No more results wait at once than cases run at once.
  std::shared_ptr<ResultChannel> results_ =
      std::make_shared<ResultChannel>(std::min(config_.thread_count, cases_.size()));
  MappingPool& stacks_ = case_stack_pool(config_.case_config);
  // This thread stays on one processor for the run, and every case thread
  // starts there: a short case then runs while this thread waits, with no
  // idle processor to wake on either side; a long one is spread by the
  // system once it runs.
  ProcessorPin pin_;
  std::map<std::size_t, StartedCase> running_;
  std::deque<std::pair<Clock::time_point, std::size_t>> deadlines_;
  std::size_t next_ = 0;
};

}  // namespace

ScheduleResult schedule_cases(std::span<const CaseDescriptor> cases, const ScheduleConfig& config,
                              RunReport& report, RunState& state) {
  return Scheduler(cases, config, report, state).run();
}

}  // namespace case_runner::detail
