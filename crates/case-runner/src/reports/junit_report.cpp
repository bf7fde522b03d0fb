/*
 * Builds a junit XML document. run_start writes only the XML declaration and case_result stores a
 * copy of each completed case. run_end then writes the whole testsuites element on one line, from
 * the stored results and the run's counts. Case names are split into class and case names
 * according to the case type, and attributes go through xml_attribute. Captured output goes
 * through xml_chars and then to_cdata. Listing events reuse the plain text listing rather than
 * XML.
 */
#include "reports/junit_report.hpp"

#include "case_runner/text_format.hpp"

#include <vector>

#include "reports/cdata.hpp"
#include "reports/listing_text.hpp"
#include "reports/time_format.hpp"
#include "reports/xml_text.hpp"

namespace case_runner {

namespace {

struct JunitNames {
  std::string class_name;
  std::string case_name;
};

std::string_view trim(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\r\f\v";
  const std::size_t first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  // Length is last minus first plus one: "  ab " gives first 2 and last 3, so "ab". An empty or
  // all-whitespace text gives an empty view.
  return text.substr(first, text.find_last_not_of(kSpace) - first + 1);
}

// Unit cases are grouped by module path; documentation cases are named
// "file - item (line N)" and split there; the rest share one class per type.
JunitNames junit_names(const CaseDescriptor& c) {
  const std::string_view name = c.name;
  switch (c.case_type) {
    case CaseType::Unit: {
      // Splits at the last "::", so "a::b::c" gives class "a::b" and case "c"; a name without "::"
      // gets class "unit".
      const std::size_t cut = name.rfind("::");
      if (cut == std::string_view::npos) return {"unit", std::string(name)};
      return {std::string(name.substr(0, cut)), std::string(name.substr(cut + 2))};
    }
    case CaseType::Documentation: {
      const std::size_t cut = name.find(" - ");
      if (cut == std::string_view::npos) return {"documentation", std::string(name)};
      return {std::string(trim(name.substr(0, cut))), std::string(trim(name.substr(cut + 3)))};
    }
    case CaseType::Integration:
      return {"integration", std::string(name)};
    case CaseType::Unknown:
      return {"unknown", std::string(name)};
  }
  // Reached only for a value outside the enum's cases.
  return {"unknown", std::string(name)};
}

// Captured output as one-line character data.
std::string output_data(std::string_view captured) { return to_cdata(xml_chars(captured)); }

// The run as a junit document: nothing but the XML declaration until the run
// ends, then the whole document on one line.
class JunitReport final : public RunReport {
 public:
  JunitReport(ReportOutput& output, bool show_output)
      : output_(output), show_output_(show_output) {}

  // junit has no listing header; listed cases and totals use the shared plain listing text.
  WriteResult listing_start() override { return {}; }
  WriteResult listed_case(const CaseDescriptor& c) override {
    return output_.write(listing_line(c));
  }
  WriteResult listing_end(const ListingCounts& counts) override {
    return output_.write(listing_totals(counts));
  }

  WriteResult run_start(std::size_t, std::optional<std::uint64_t>) override {
    // No line feed follows the declaration, so the document written at run_end continues on the
    // same line.
    return output_.write(R"(<?xml version="1.0" encoding="UTF-8"?>)");
  }
  WriteResult case_start(const CaseDescriptor&) override { return {}; }
  WriteResult long_running(const CaseDescriptor&) override { return {}; }

  WriteResult case_result(const CompletedCase& result, const RunState&) override {
    // Every result is copied and held until run_end, because the testsuite element that opens the
    // document carries totals known only then.
    results_.push_back(result);
    return {};
  }

  WriteResult run_end(const RunState& state) override {
    // failures, tests and skipped come from the run state; errors is always 0. Ignored cases count
    // as skipped even though they get no testcase element.
    std::string document =
        detail::format(R"(<testsuites><testsuite name="test" package="test" id="0" errors="0" )"
                    R"(failures="{}" tests="{}" skipped="{}" >)",
                    state.failed, state.total, state.ignored);
    // Test cases appear in the order their results arrived.
    for (const CompletedCase& result : results_) document += testcase(result);
    document += "<system-out/><system-err/></testsuite></testsuites>\n";
    return output_.write(document);
  }

 private:
  static std::string opening(const CompletedCase& result) {
    const JunitNames names = junit_names(*result.descriptor);
    // A case with no measured time shows time 0.
    const double time = result.exec_time ? result.exec_time->count() : 0.0;
    return detail::format(R"(<testcase classname="{}" name="{}" time="{}")",
                       xml_attribute(names.class_name), xml_attribute(names.case_name),
                       shortest_plain_decimal(time));
  }

  static std::string system_out(std::string_view captured) {
    // Empty output produces no system-out element at all.
    if (captured.empty()) return {};
    return "<system-out>" + output_data(captured) + "</system-out>";
  }

  std::string testcase(const CompletedCase& result) const {
    const std::string& out = result.captured_output;
    switch (result.outcome.kind) {
      case OutcomeKind::Passed:
        // A passed case is self-closing unless show_output is on and it captured output.
        if (!show_output_ || out.empty()) return opening(result) + "/>";
        return opening(result) + ">" + system_out(out) + "</testcase>";
      case OutcomeKind::Failed:
        // Failures include their captured output whatever show_output is.
        return opening(result) + R"(><failure type="assert"/>)" + system_out(out) + "</testcase>";
      case OutcomeKind::FailedWithNote:
        return opening(result) +
               detail::format(R"(><failure message="{}" type="assert"/>)",
                           xml_attribute(result.outcome.note)) +
               system_out(out) + "</testcase>";
      case OutcomeKind::FailedTimeLimit:
        // A time-limit failure never includes captured output.
        return opening(result) + R"(><failure type="timeout"/></testcase>)";
      case OutcomeKind::Ignored:
        // Ignored cases are left out of the document.
        return {};
    }
    return {};
  }

  ReportOutput& output_;
  bool show_output_;
  // Every case_result's case, in arrival order, read only by run_end.
  std::vector<CompletedCase> results_;
};

}  // namespace

std::unique_ptr<RunReport> make_junit_report(ReportOutput& output, bool show_output) {
  return std::make_unique<JunitReport>(output, show_output);
}

}  // namespace case_runner
