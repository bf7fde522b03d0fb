#pragma once

// A RunReport that records its events as short texts, for tests of the
// scheduler and the session that must not depend on any report format.

#include <cerrno>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "case_runner/report.hpp"
#include "run_session.hpp"

namespace case_runner::testing {

inline std::string outcome_word(const Outcome& o) {
  switch (o.kind) {
    case OutcomeKind::Passed: return "ok";
    case OutcomeKind::Failed: return "failed";
    case OutcomeKind::FailedWithNote: return "failed with note";
    case OutcomeKind::FailedTimeLimit: return "time limit";
    case OutcomeKind::Ignored: return "ignored";
  }
  return "?";
}

// What a report saw. Event texts:
//   "listing start", "listed NAME[ (ignored)]", "listing end tests=T ignored=I",
//   "run start N[ seed S]", "start NAME", "long NAME", "NAME: OUTCOME",
//   "end passed=P failed=F ignored=I filtered=X".
// A result as reported, with the case's name copied: the descriptor it
// points to belongs to the session and is gone once the session returns.
struct RecordedResult {
  std::string name;
  CompletedCase result;
};

// The run end's tallies and the names in its four lists.
struct RecordedEnd {
  RunState tallies;  // lists cleared
  std::vector<std::string> passes, failures, time_failures, ignores;
};

struct Recording {
  std::vector<std::string> events;
  std::vector<RecordedResult> results;  // in report order
  std::optional<RecordedEnd> end;
  std::optional<bool> multi_threaded;  // as given to the factory
  bool event_off_main_thread = false;
  // Called after each event is recorded (on the reporting thread).
  std::function<void(const std::string&)> on_event;
  // Every event from this index on fails to write.
  std::optional<std::size_t> fail_from_event;

  std::vector<std::string> snapshot() {
    std::lock_guard lock(mutex);
    return events;
  }
  std::mutex mutex;
};

class RecordingReport final : public RunReport {
 public:
  explicit RecordingReport(Recording& r) : r_(r), owner_(std::this_thread::get_id()) {}

  WriteResult listing_start() override { return note("listing start"); }
  WriteResult listed_case(const CaseDescriptor& c) override {
    return note(fmt::format("listed {}{}", c.name, c.ignored ? " (ignored)" : ""));
  }
  WriteResult listing_end(const ListingCounts& counts) override {
    return note(fmt::format("listing end tests={} ignored={}", counts.tests, counts.ignored));
  }
  WriteResult run_start(std::size_t selected, std::optional<std::uint64_t> seed) override {
    return note(seed ? fmt::format("run start {} seed {}", selected, *seed)
                     : fmt::format("run start {}", selected));
  }
  WriteResult case_start(const CaseDescriptor& c) override {
    return note(fmt::format("start {}", c.name));
  }
  WriteResult long_running(const CaseDescriptor& c) override {
    return note(fmt::format("long {}", c.name));
  }
  WriteResult case_result(const CompletedCase& result, const RunState&) override {
    {
      std::lock_guard lock(r_.mutex);
      r_.results.push_back({std::string(result.descriptor->name), result});
    }
    return note(fmt::format("{}: {}", result.descriptor->name, outcome_word(result.outcome)));
  }
  WriteResult run_end(const RunState& state) override {
    RecordedEnd end{state, names(state.passes), names(state.failures), names(state.time_failures),
                    names(state.ignores)};
    end.tallies.passes.clear();
    end.tallies.failures.clear();
    end.tallies.time_failures.clear();
    end.tallies.ignores.clear();
    r_.end = std::move(end);
    return note(fmt::format("end passed={} failed={} ignored={} filtered={}", state.passed,
                            state.failed, state.ignored, state.filtered_out));
  }

 private:
  static std::vector<std::string> names(const std::vector<CompletedCase>& list) {
    std::vector<std::string> out;
    out.reserve(list.size());
    for (const CompletedCase& c : list) out.emplace_back(c.descriptor->name);
    return out;
  }

  WriteResult note(const std::string& event) {
    if (std::this_thread::get_id() != owner_) r_.event_off_main_thread = true;
    {
      std::lock_guard lock(r_.mutex);
      if (r_.fail_from_event && r_.events.size() >= *r_.fail_from_event) {
        return std::unexpected(wrenfallow::io::IoError::from_errno(EPIPE));
      }
      r_.events.push_back(event);
    }
    if (r_.on_event) r_.on_event(event);
    return {};
  }

  Recording& r_;
  std::thread::id owner_;
};

// A report factory handing out RecordingReports that write into `r`.
inline detail::ReportFactory recording_factory(Recording& r) {
  return [&r](const RunSettings&, ReportOutput&, const Environment&, bool multi_threaded)
             -> std::expected<std::unique_ptr<RunReport>, wrenfallow::io::IoError> {
    r.multi_threaded = multi_threaded;
    return std::make_unique<RecordingReport>(r);
  };
}

}  // namespace case_runner::testing
