/*
 * Holds the compile-time table of every runner option: its spellings, value hint, repeatability,
 * visibility in help, and help text. It answers lookups by id, by short letter or by long name.
 * Small constexpr builders make each entry: flag or valued gives a once-only entry that is shown
 * in help, and with_short, repeatable and hidden each change one field of it. The table is stored
 * in OptionId order, which is checked at compile time, so option(id) is a plain index. The
 * argument reader resolves typed names through the find functions, and the help text walks the
 * table in order.
 */
#include "command_line/option_table.hpp"

#include <array>

namespace case_runner::detail {
namespace {

// The empty hint is what takes_value tests, so a flag rejects an attached value.
constexpr OptionEntry flag(OptionId id, std::string_view long_name, std::string_view help) {
  return {id, '\0', long_name, {}, false, true, help};
}

// The hint marks the option as taking a value, and the help row prints it after the option's
// names.
constexpr OptionEntry valued(OptionId id, std::string_view long_name, std::string_view hint,
                            std::string_view help) {
  return {id, '\0', long_name, hint, false, true, help};
}

// Each modifier takes an entry by value and returns the changed copy, so modifiers nest around
// flag or valued inside the constexpr table initializer.
constexpr OptionEntry with_short(OptionEntry entry, char short_name) {
  entry.short_name = short_name;
  return entry;
}

constexpr OptionEntry repeatable(OptionEntry entry) {
  entry.repeatable = true;
  return entry;
}

// A hidden entry still parses and still counts toward repeated-use checks; only the help layout
// skips it.
constexpr OptionEntry hidden(OptionEntry entry) {
  entry.shown_in_help = false;
  return entry;
}

// Continuation lines of multi-line help texts are indented in the source; the
// layout collapses that indentation, so it only serves readability here.
constexpr std::string_view kColourHelp =
    "Configure coloring of output:\n"
    "            auto   = colorize if stdout is a tty and tests are run on serially (default);\n"
    "            always = always colorize output;\n"
    "            never  = never colorize output;\n";

constexpr std::string_view kFormatHelp =
    "Configure formatting of output:\n"
    "            pretty = Print verbose output;\n"
    "            terse  = Display one character per test;\n"
    "            json   = Output a json document;\n"
    "            junit  = Output a JUnit document";

constexpr std::string_view kUnstableHelp =
    "Enable nightly-only flags:\n"
    "            unstable-options = Allow use of experimental features";

// Adjacent literals with no newline between them join into one source line, which the help layout
// then wraps to its own width.
constexpr std::string_view kReportTimeHelp =
    "Show execution time of each test.\n"
    "\n"
    "            Threshold values for colorized output can be configured via "
    "`WRENFALLOW_TEST_TIME_UNIT`, `WRENFALLOW_TEST_TIME_INTEGRATION` and "
    "`WRENFALLOW_TEST_TIME_DOCTEST` environment variables.\n"
    "\n"
    "            Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
    "            Durations must be specified in milliseconds, e.g. `500,2000` means that the warn time\n"
    "            is 0.5 seconds, and the critical time is 2 seconds.\n"
    "\n"
    "            Not available for --format=terse";

constexpr std::string_view kEnsureTimeHelp =
    "Treat excess of the test execution time limit as error.\n"
    "\n"
    "            Threshold values for this option can be configured via "
    "`WRENFALLOW_TEST_TIME_UNIT`, `WRENFALLOW_TEST_TIME_INTEGRATION` and "
    "`WRENFALLOW_TEST_TIME_DOCTEST` environment variables.\n"
    "\n"
    "            Expected format of environment variable is `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
    "\n"
    "            `CRITICAL_TIME` here means the limit that should not be exceeded by test.";

// Skip is the only repeatable entry, so giving any other option twice is rejected after reading.
// -Z has no long name; its help row shows "-Z unstable-options", and it is found only through its
// letter, as "-Z value", "-Zvalue" or "--Z=value", since one-byte long names go to the short
// lookup.
constexpr std::array<OptionEntry, kOptionCount> kOptions{
    flag(OptionId::IncludeIgnored, "include-ignored", "Run ignored and not ignored tests"),
    flag(OptionId::Ignored, "ignored", "Run only ignored tests"),
    flag(OptionId::ForceRunInProcess, "force-run-in-process",
         "Run every test inside the runner's own process, even in a build that "
         "ends the process on a failed assertion"),
    flag(OptionId::ExcludeShouldPanic, "exclude-should-panic",
         "Leave out the tests that are marked as expected failures"),
    flag(OptionId::Test, "test", "Run tests and not benchmarks"),
    flag(OptionId::Bench, "bench", "Run benchmarks instead of tests"),
    flag(OptionId::List, "list", "List all tests and benchmarks"),
    flag(OptionId::FailFast, "fail-fast", "Don't start new tests after the first failure"),
    with_short(flag(OptionId::Help, "help", "Display this message"), 'h'),
    valued(OptionId::Logfile, "logfile", "PATH", "Write logs to the specified file (deprecated)"),
    flag(OptionId::NoCapture, "no-capture",
         "don't capture stdout/stderr of each task, allow printing directly"),
    valued(OptionId::TestThreads, "test-threads", "n_threads",
           "Number of threads used for running tests in parallel"),
    repeatable(valued(OptionId::Skip, "skip", "FILTER",
                      "Skip tests whose names contain FILTER (this flag can be used multiple "
                      "times)")),
    with_short(flag(OptionId::Quiet, "quiet",
                    "Display one character per test instead of one line. Alias to "
                    "--format=terse"),
               'q'),
    flag(OptionId::Exact, "exact", "Exactly match filters rather than by substring"),
    valued(OptionId::Colour, "color", "auto|always|never", kColourHelp),
    valued(OptionId::Format, "format", "pretty|terse|json|junit", kFormatHelp),
    flag(OptionId::ShowOutput, "show-output", "Show captured stdout of successful tests"),
    with_short(valued(OptionId::Unstable, "", "unstable-options", kUnstableHelp), 'Z'),
    flag(OptionId::ReportTime, "report-time", kReportTimeHelp),
    flag(OptionId::EnsureTime, "ensure-time", kEnsureTimeHelp),
    flag(OptionId::Shuffle, "shuffle", "Run tests in random order"),
    valued(OptionId::ShuffleSeed, "shuffle-seed", "SEED",
           "Run tests in random order; seed the random number generator with SEED"),
    hidden(flag(OptionId::NoCaptureHidden, "nocapture", "")),
};

// Together with the static_assert, adding or reordering an option without updating OptionId stops
// the build, instead of making option(id) return another option's entry.
constexpr bool table_follows_ids() {
  for (std::size_t i = 0; i < kOptions.size(); ++i) {
    if (static_cast<std::size_t>(kOptions[i].id) != i) return false;
  }
  return true;
}
static_assert(table_follows_ids(), "kOptions must list the options in OptionId order");

}  // namespace

// The span views static storage, so it stays valid for the whole program.
std::span<const OptionEntry> option_table() noexcept { return kOptions; }

// Indexes without searching; `id` must be one of the OptionId enumerators.
const OptionEntry& option(OptionId id) noexcept { return kOptions[static_cast<std::size_t>(id)]; }

std::optional<OptionId> find_short_option(std::string_view name) noexcept {
  // Only a one-byte name can be a short form, so a multi-byte UTF-8 letter from a short group is
  // never found and is reported as unrecognized.
  if (name.size() != 1) return std::nullopt;
  for (const OptionEntry& entry : kOptions) {
    // The '\0' test keeps a typed NUL byte from matching every entry that has no short form.
    if (entry.short_name != '\0' && entry.short_name == name.front()) return entry.id;
  }
  return std::nullopt;
}

std::optional<OptionId> find_long_option(std::string_view name) noexcept {
  for (const OptionEntry& entry : kOptions) {
    // Without the emptiness test, the empty name typed as "--=x" would match -Z, whose long name
    // is empty; with it, that name is unrecognized.
    if (!entry.long_name.empty() && entry.long_name == name) return entry.id;
  }
  return std::nullopt;
}

}  // namespace case_runner::detail

