/*
 * Writes each report event as one json object on its own line, by formatting literal templates
 * with escaped, UTF-8-repaired strings. JsonReport keeps only the output and the show-output flag.
 * For a case result, each optional field helper returns either nothing or a fragment that starts
 * with a comma, so absent fields leave no stray separator. Listing events produce the discovery,
 * discovered and completed lines. A run produces started, per-case started, timeout and result
 * lines, and a closing suite line.
 */
#include "reports/json_report.hpp"

#include "case_runner/text_format.hpp"

#include "reports/json_escape.hpp"
#include "reports/listing_text.hpp"
#include "reports/time_format.hpp"
#include "wrenfallow/utf8/utf8.hpp"

namespace case_runner {

namespace {

// A text as the body of a json string. Invalid UTF-8 (possible in captured
// output and in notes quoting it) is replaced first: no json reader accepts
// it.
std::string json_text(std::string_view text) { return json_escape(wrenfallow::utf8::lossy(text)); }

std::string json_bool(bool value) { return value ? "true" : "false"; }

std::string seconds(std::chrono::duration<double> time) {
  return shortest_plain_decimal(time.count());
}

// One json object per line for every event.
class JsonReport final : public RunReport {
 public:
  JsonReport(ReportOutput& output, bool show_output) : output_(output), show_output_(show_output) {}

  WriteResult listing_start() override {
    // This template is not passed through format, so its braces stay single; the formatted
    // templates below double theirs.
    return line(R"({ "type": "suite", "event": "discovery" })");
  }

  WriteResult listed_case(const CaseDescriptor& c) override {
    // An ignored case without a reason still gets an ignore_message field, which is empty.
    // kTestKind marks every entry as a test.
    return line(detail::format(
        R"({{ "type": "{}", "event": "discovered", "name": "{}", "ignore": {}, )"
        R"("ignore_message": "{}", "source_path": "{}", "start_line": {}, "start_col": {}, )"
        R"("end_line": {}, "end_col": {} }})",
        kTestKind, json_text(c.name), json_bool(c.ignored), json_text(c.ignore_reason.value_or("")),
        json_text(c.source_file), c.start_line, c.start_col, c.end_line, c.end_col));
  }

  WriteResult listing_end(const ListingCounts& counts) override {
    // total is the sum of the two counts, so 4 tests and 0 benchmarks give total 4.
    return line(detail::format(
        R"({{ "type": "suite", "event": "completed", "tests": {}, "benchmarks": {}, )"
        R"("total": {}, "ignored": {} }})",
        counts.tests, counts.benchmarks, counts.tests + counts.benchmarks, counts.ignored));
  }

  WriteResult run_start(std::size_t selected, std::optional<std::uint64_t> shuffle_seed) override {
    // The seed field appears only for shuffled runs. Its leading comma keeps the object valid when
    // the field is absent.
    const std::string seed =
        shuffle_seed ? detail::format(R"(, "shuffle_seed": {})", *shuffle_seed) : std::string();
    return line(detail::format(R"({{ "type": "suite", "event": "started", "test_count": {}{} }})",
                            selected, seed));
  }

  WriteResult case_start(const CaseDescriptor& c) override {
    return line(detail::format(R"({{ "type": "test", "event": "started", "name": "{}" }})",
                            json_text(c.name)));
  }

  WriteResult long_running(const CaseDescriptor& c) override {
    return line(detail::format(R"({{ "type": "test", "event": "timeout", "name": "{}" }})",
                            json_text(c.name)));
  }

  WriteResult case_result(const CompletedCase& result, const RunState&) override {
    // The three trailing placeholders take the helpers' comma-led fragments, so any mix of present
    // and absent fields is still valid json.
    return line(detail::format(R"({{ "type": "test", "name": "{}", "event": "{}"{}{}{} }})",
                            json_text(result.descriptor->name), event_name(result.outcome),
                            exec_time_field(result), stdout_field(result), detail_field(result)));
  }

  WriteResult run_end(const RunState& state) override {
    // The suite event is "failed" when any case failed and "ok" otherwise. The elapsed time uses
    // the same decimal form as case times.
    return line(detail::format(
        R"({{ "type": "suite", "event": "{}", "passed": {}, "failed": {}, "ignored": {}, )"
        R"("measured": {}, "filtered_out": {}, "exec_time": {} }})",
        state.any_failed() ? "failed" : "ok", state.passed, state.failed, state.ignored,
        state.measured, state.filtered_out, seconds(state.elapsed)));
  }

 private:
  // Each object gets its own line feed, and the output's write result goes straight back to the
  // caller.
  WriteResult line(std::string_view object) { return output_.write(std::string(object) + "\n"); }

  static std::string_view event_name(const Outcome& outcome) {
    // is_failure is checked first; after that only Ignored is told apart, and every other kind
    // reports "ok".
    if (outcome.is_failure()) return "failed";
    return outcome.kind == OutcomeKind::Ignored ? "ignored" : "ok";
  }

  static std::string exec_time_field(const CompletedCase& result) {
    // A case with no measured time gets no exec_time field.
    if (!result.exec_time) return {};
    return detail::format(R"(, "exec_time": {})", seconds(*result.exec_time));
  }

  // Output of passed cases only with --show-output; of all others always.
  std::string stdout_field(const CompletedCase& result) const {
    if (result.captured_output.empty()) return {};
    if (result.outcome.kind == OutcomeKind::Passed && !show_output_) return {};
    return detail::format(R"(, "stdout": "{}")", json_text(result.captured_output));
  }

  static std::string detail_field(const CompletedCase& result) {
    // A note becomes "message" and a time-limit failure gets a fixed "reason". An ignored case
    // shows its reason as "message" only when it has one.
    switch (result.outcome.kind) {
      case OutcomeKind::FailedWithNote:
        return detail::format(R"(, "message": "{}")", json_text(result.outcome.note));
      case OutcomeKind::FailedTimeLimit:
        return R"(, "reason": "time limit exceeded")";
      case OutcomeKind::Ignored:
        if (!result.descriptor->ignore_reason) return {};
        return detail::format(R"(, "message": "{}")", json_text(*result.descriptor->ignore_reason));
      case OutcomeKind::Passed:
      case OutcomeKind::Failed:
        return {};
    }
    // Reached only for a value outside the enum's cases.
    return {};
  }

  ReportOutput& output_;
  bool show_output_;
};

}  // namespace

std::unique_ptr<RunReport> make_json_report(ReportOutput& output, bool show_output) {
  // The caller owns the report, which holds `output` only by reference.
  return std::make_unique<JsonReport>(output, show_output);
}

}  // namespace case_runner
