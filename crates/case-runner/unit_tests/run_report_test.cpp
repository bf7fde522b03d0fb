// Failed writes: whichever write of whichever format fails, the event that
// made it returns the system's error, so the runner can stop with it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "report_test_support.hpp"

namespace case_runner {
namespace {

using namespace report_testing;

using Event = std::function<WriteResult(RunReport&)>;

// A listing and a run with every kind of event, as the runner makes them.
std::vector<Event> listing_events() {
  ListingCounts counts;
  // Two cases are listed below, so the listing's end carries a test count of 2 that matches them.
  counts.tests = 2;
  return {
      [](RunReport& r) { return r.listing_start(); },
      [](RunReport& r) { return r.listed_case(kSweep); },
      [](RunReport& r) { return r.listed_case(kLookup); },
      [counts](RunReport& r) { return r.listing_end(counts); },
  };
}

std::vector<Event> run_events() {
  // The tallies sit behind a shared pointer because the events outlive this function, and every
  // result event adds to the same state that the final run_end reports. The events must therefore
  // run once each, in list order.
  auto state = std::make_shared<RunState>();
  state->total = 3;
  // Three cases are run out of the program's four, so one counts as filtered out.
  state->filtered_out = 1;
  auto result = [state](const CaseDescriptor& c, const Outcome& outcome) -> Event {
    // `c` is one of kProgramCases, which outlive the events, so a reference is enough. Each call
    // builds its CompletedCase with fixed output, so every format has captured text to write.
    return [state, &c, outcome](RunReport& r) {
      CompletedCase done{&c, outcome, std::nullopt, "output\n"};
      // Only passed() and failed() outcomes are used here, so these two branches cover every
      // result in the list.
      if (outcome.is_failure()) {
        ++state->failed;
        state->failures.push_back(done);
      } else {
        ++state->passed;
        state->passes.push_back(done);
      }
      return r.case_result(done, *state);
    };
  };
  return {
      [](RunReport& r) { return r.run_start(3, std::nullopt); },
      [](RunReport& r) { return r.case_start(kSweep); },
      [](RunReport& r) { return r.long_running(kSweep); },
      result(kSweep, passed()),
      [](RunReport& r) { return r.case_start(kLookup); },
      result(kLookup, failed()),
      [](RunReport& r) { return r.case_start(kClassify); },
      result(kClassify, passed()),
      [state](RunReport& r) { return r.run_end(*state); },
  };
}

// Counts writes, so each write can be traced to the event that made it.
class CountingOutput final : public ReportOutput {
 public:
  WriteResult write(std::string_view) override {
    // Every write succeeds and only bumps the count, giving the fault-free baseline that maps
    // writes to events.
    ++writes;
    return {};
  }
  bool is_terminal() const override { return false; }
  std::size_t writes = 0;
};

struct Scenario {
  OutputFormat format;
  bool listing;
};

TEST(RunReport, EveryFailedWriteIsReturnedByItsEvent) {
  const std::vector<Scenario> scenarios = {
      {OutputFormat::Pretty, false}, {OutputFormat::Terse, false}, {OutputFormat::Json, false},
      {OutputFormat::Junit, false},  {OutputFormat::Pretty, true}, {OutputFormat::Terse, true},
      {OutputFormat::Json, true},    {OutputFormat::Junit, true},
  };
  for (const Scenario& s : scenarios) {
    RunSettings settings = settings_for(s.format);
    settings.list = s.listing;
    // Each call of make_events gives fresh events with fresh tallies, so every pass below starts
    // its run state from zero.
    const auto make_events = s.listing ? listing_events : run_events;

    // Which write belongs to which event, from a run where nothing fails.
    std::vector<std::size_t> event_of_write;
    {
      CountingOutput counting;
      auto report = report_for(settings, counting, false);
      const std::vector<Event> events = make_events();
      for (std::size_t e = 0; e < events.size(); ++e) {
        const std::size_t before = counting.writes;
        ASSERT_TRUE(events[e](*report).has_value());
        // Appends the event's index once per write it made: if event 0 writes twice, event 1 not
        // at all and event 2 once, the map becomes {0, 0, 2}.
        event_of_write.insert(event_of_write.end(), counting.writes - before, e);
      }
    }
    // A format that wrote nothing would leave the loop below with nothing to test.
    ASSERT_FALSE(event_of_write.empty());

    // Each write index in turn is made the first to fail. Events before its owner only made
    // earlier writes and must succeed, the owner must return the error, and later events are not
    // run.
    for (std::size_t failing = 0; failing < event_of_write.size(); ++failing) {
      StringOutput output;
      output.fail_from_write(failing);
      auto report = report_for(settings, output, false);
      const std::vector<Event> events = make_events();
      for (std::size_t e = 0; e <= event_of_write[failing]; ++e) {
        const WriteResult written = events[e](*report);
        if (e < event_of_write[failing]) {
          EXPECT_TRUE(written.has_value()) << "event " << e;
        } else {
          ASSERT_FALSE(written.has_value())
              << "event " << e << " of format " << static_cast<int>(s.format);
          // This is the text of the EPIPE that StringOutput returns, so the system's error reaches
          // the caller unchanged.
          EXPECT_EQ(written.error().debug(),
                    R"(Os { code: 32, kind: BrokenPipe, message: "Broken pipe" })");
        }
      }
    }
  }
}

}  // namespace
}  // namespace case_runner
