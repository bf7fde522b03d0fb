#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "case_runner/descriptor.hpp"

// The parity program's cases in the order they are handed to the runner
// (ascending byte order of their names). Constant data for the whole run.
extern const std::array<case_runner::CaseDescriptor, 4> CASE_REGISTRY;

// Decodes every DualDidMapper resource of the portal archive and checks each
// against the identifier it is filed under. Without an archive it prints a
// notice and passes; it fails only through a failed assertion.
void all_retail_dual_did_mappers_parse();

// An identifier as the sweep's messages write it: "0x" and exactly eight
// upper-case hexadecimal digits (0x1A gives "0x0000001A").
std::string format_identifier(std::uint32_t id);

// The program's main function: hands CASE_REGISTRY to the case runner, which
// reads the command line, runs the cases and reports. Returns only when the
// process is to end with status 0; every other ending happens in the runner.
void run_parity_program();
