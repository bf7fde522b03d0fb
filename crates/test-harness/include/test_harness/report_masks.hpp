#pragma once

// The masks that make a run's reports comparable with a golden: one per thing
// that changes from run to run, nothing else touched.
//
//   the run's elapsed time         "finished in 0.01s"      -> "finished in {elapsed}s"
//   json times                     "exec_time": 0.003495385 -> "exec_time": {seconds}
//   a case's time (pretty, log)    " <0.003s>"              -> " <{case time}>"
//   junit times when measured      time="0.003443598"       -> time="{seconds}"
//                                  (the unmeasured time="0" is kept: it must stay exactly "0")
//   the OS thread identifier       "thread 'main' (22939)"  -> "thread 'main' ({tid})"
//   the runner's own source lines  "crates/case-runner/src/x.cpp:64:93:"
//                                                           -> "crates/case-runner/src/x.cpp:{line}:{column}:"
//   escape bytes                   "\x1b"                   -> "{ESC}" (goldens stay readable text)

#include <string>
#include <string_view>

namespace test_harness {

std::string mask_run_details(std::string_view report);

// For parallel runs, whose results come in completion order: puts each junit
// case element on a line of its own, then sorts every run of consecutive
// per-case lines (pretty "test ... " lines, json lines of type "test", junit
// case elements). Everything around them keeps its place.
std::string sort_case_lines(std::string_view report);

// The position "LINE:COLUMN" that a failure report gives right after
// "panicked at " + `source_path` + ":", and the report with that position
// replaced by "{line}:{column}". Empty position when the report names no
// such location.
struct SourcePosition {
  std::string position;
  std::string masked;
};
SourcePosition take_source_position(std::string_view report, std::string_view source_path);

}  // namespace test_harness
