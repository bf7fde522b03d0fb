#pragma once

#include <chrono>
#include <string>

namespace case_runner {

// A case's running time as shown in text reports and the log file: seconds
// with three decimals and an "s" ("0.012s").
std::string format_case_time(std::chrono::duration<double> time);

// The whole run's elapsed time in the summary line: seconds with two
// decimals and an "s" ("0.05s").
std::string format_elapsed(std::chrono::duration<double> time);

// The shortest decimal that reads back as exactly `value`, written without
// an exponent so that every consumer parses it as a plain number:
// 0 -> "0", 1 -> "1", 1e-7 -> "0.0000001", 1.5e20 -> "150000000000000000000".
// Not-a-number and infinities, which no clock produces, are written "0"
// because neither json nor junit can carry them.
std::string shortest_plain_decimal(double value);

}  // namespace case_runner
