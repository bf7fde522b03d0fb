// The help text, byte for byte, and when the command line shows it.
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "case_runner/command_line.hpp"
#include "case_runner/environment.hpp"

namespace case_runner {
namespace {

// Rows are padded to column 24 or, when longer, continue on a new line
// indented 24 spaces; help texts are set into rows of at most 54 characters;
// the options block ends with two blank lines before the fixed epilogue.
// Lines written "... \n" keep the trailing space of an option name that
// reaches column 24.
constexpr const char* kExpectedHelp =
    "Usage: target/debug/parity [OPTIONS] [FILTERS...]\n"
    "\n"
    "Options:\n"
    "        --include-ignored \n"
    "                        Run ignored and not ignored tests\n"
    "        --ignored       Run only ignored tests\n"
    "        --force-run-in-process \n"
    "                        Run every test inside the runner's own process, even\n"
    "                        in a build that ends the process on a failed assertion\n"
    "        --exclude-should-panic \n"
    "                        Leave out the tests that are marked as expected\n"
    "                        failures\n"
    "        --test          Run tests and not benchmarks\n"
    "        --bench         Run benchmarks instead of tests\n"
    "        --list          List all tests and benchmarks\n"
    "        --fail-fast     Don't start new tests after the first failure\n"
    "    -h, --help          Display this message\n"
    "        --logfile PATH  Write logs to the specified file (deprecated)\n"
    "        --no-capture    don't capture stdout/stderr of each task, allow\n"
    "                        printing directly\n"
    "        --test-threads n_threads\n"
    "                        Number of threads used for running tests in parallel\n"
    "        --skip FILTER   Skip tests whose names contain FILTER (this flag can\n"
    "                        be used multiple times)\n"
    "    -q, --quiet         Display one character per test instead of one line.\n"
    "                        Alias to --format=terse\n"
    "        --exact         Exactly match filters rather than by substring\n"
    "        --color auto|always|never\n"
    "                        Configure coloring of output:\n"
    "                        auto = colorize if stdout is a tty and tests are run\n"
    "                        on serially (default);\n"
    "                        always = always colorize output;\n"
    "                        never = never colorize output;\n"
    "        --format pretty|terse|json|junit\n"
    "                        Configure formatting of output:\n"
    "                        pretty = Print verbose output;\n"
    "                        terse = Display one character per test;\n"
    "                        json = Output a json document;\n"
    "                        junit = Output a JUnit document\n"
    "        --show-output   Show captured stdout of successful tests\n"
    "    -Z unstable-options Enable nightly-only flags:\n"
    "                        unstable-options = Allow use of experimental features\n"
    "        --report-time   Show execution time of each test.\n"
    "                        Threshold values for colorized output can be\n"
    "                        configured via `WRENFALLOW_TEST_TIME_UNIT`,\n"
    "                        `WRENFALLOW_TEST_TIME_INTEGRATION` and\n"
    "                        `WRENFALLOW_TEST_TIME_DOCTEST` environment variables.\n"
    "                        Expected format of environment variable is\n"
    "                        `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
    "                        Durations must be specified in milliseconds, e.g.\n"
    "                        `500,2000` means that the warn time\n"
    "                        is 0.5 seconds, and the critical time is 2 seconds.\n"
    "                        Not available for --format=terse\n"
    "        --ensure-time   Treat excess of the test execution time limit as\n"
    "                        error.\n"
    "                        Threshold values for this option can be configured via\n"
    "                        `WRENFALLOW_TEST_TIME_UNIT`,\n"
    "                        `WRENFALLOW_TEST_TIME_INTEGRATION` and\n"
    "                        `WRENFALLOW_TEST_TIME_DOCTEST` environment variables.\n"
    "                        Expected format of environment variable is\n"
    "                        `VARIABLE=WARN_TIME,CRITICAL_TIME`.\n"
    "                        `CRITICAL_TIME` here means the limit that should not\n"
    "                        be exceeded by test.\n"
    "        --shuffle       Run tests in random order\n"
    "        --shuffle-seed SEED\n"
    "                        Run tests in random order; seed the random number\n"
    "                        generator with SEED\n"
    "\n"
    "\n"
    "The FILTER string is tested against the name of all tests, and only those\n"
    "tests whose names contain the filter are run. Multiple filter strings may\n"
    "be passed, which will run all tests matching any of the filters.\n"
    "\n"
    "By default, all tests are run in parallel. This can be altered with the\n"
    "--test-threads flag when running tests (set it to 1).\n"
    "\n"
    "By default, the tests are run in alphabetical order. Use --shuffle to run\n"
    "the tests in random order. Pass the generated \"shuffle seed\" to\n"
    "--shuffle-seed to run the tests in the same order again. Note that\n"
    "--shuffle and --shuffle-seed do not affect whether the tests are run in\n"
    "parallel.\n"
    "\n"
    "All tests have their standard output and standard error captured by default.\n"
    "This can be overridden with the --no-capture flag to a value other than \"0\".\n"
    "Logging is not captured by default.\n"
    "\n"
    "Test Attributes:\n"
    "\n"
    "    plain test       - A function run as a test. It takes no arguments and\n"
    "                       passes by returning.\n"
    "    benchmark        - A function run as a benchmark, only with --bench.\n"
    "    expected failure - The test passes only if it stops with a failed\n"
    "                       assertion. A text may be given that the failure\n"
    "                       message must then contain.\n"
    "    ignored          - The test is skipped in normal runs; --ignored or\n"
    "                       --include-ignored runs it.\n";

// The program name is set only into the Usage line; every other byte is fixed.
TEST(HelpText, MatchesTheFullLayoutByteForByte) {
  EXPECT_EQ(help_text("target/debug/parity"), kExpectedHelp);
}

TEST(HelpText, NamesTheInvocationAsGiven) {
  const std::string text = help_text("...");
  // Keeps the first line with its line feed. The name is inserted exactly as passed, even "...".
  EXPECT_EQ(text.substr(0, text.find('\n') + 1), "Usage: ... [OPTIONS] [FILTERS...]\n");
}

// Only the --no-capture spelling is listed; --nocapture never appears in the text.
TEST(HelpText, NeverShowsTheHiddenNoCaptureSpelling) {
  EXPECT_EQ(help_text("p").find("--nocapture"), std::string::npos);
}

struct HelpCase {
  // The arguments after the program name; the test puts "./runner" in front as the first argument.
  std::vector<std::string> args;
};

// Parameterised over the command lines in CommandLines below.
class HelpRequest : public ::testing::TestWithParam<HelpCase> {};

// After a successful read, help wins: no value or setting is examined, and
// no environment variable is read (the unlock and threshold variables below
// would otherwise reject -Z or the time options).
TEST_P(HelpRequest, ShowsHelpWithoutCheckingSettings) {
  MapEnvironment env({{"WRENFALLOW_TEST_TIME_UNIT", "not-a-duration"},
                      {"WRENFALLOW_TEST_SHUFFLE_SEED", "not-a-seed"}});
  std::vector<std::string> args{"./runner"};
  args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
  // Success here also shows that neither environment value was read. Each of them is invalid and
  // would have ended the parse in an error.
  const ParseResult result = parse_command_line(args, env);
  const auto* help = std::get_if<HelpRequested>(&result);
  ASSERT_NE(help, nullptr);
  // The help text names the program by the first argument given, "./runner".
  EXPECT_EQ(help->text, help_text("./runner"));
}

// Every line holds help together with something that would otherwise fail or need unlocking. These
// are invalid values (--color=purple, -Z bogus, --test-threads=0), conflicting flags, the time and
// shuffle options that read the bad variables, "--h", the combined short flags "-qh", and filters
// before and after "--".
INSTANTIATE_TEST_SUITE_P(
    CommandLines, HelpRequest,
    ::testing::Values(HelpCase{{"--help"}}, HelpCase{{"-h"}}, HelpCase{{"--h"}},
                      HelpCase{{"--help", "--color=purple"}},
                      HelpCase{{"-h", "--format=json"}}, HelpCase{{"--help", "-Z", "bogus"}},
                      HelpCase{{"-Z", "unstable-options", "--report-time", "--help"}},
                      HelpCase{{"-Z", "unstable-options", "--shuffle", "-h"}},
                      HelpCase{{"--help", "--include-ignored", "--ignored"}},
                      HelpCase{{"--help", "--test-threads=0"}}, HelpCase{{"--fail-fast", "-h"}},
                      HelpCase{{"-qh"}}, HelpCase{{"filter", "--help", "--", "-x"}}));

// Faults found while reading the arguments themselves still give an error when help is present.
// These are a missing value, an unknown option, a repeated option and a value given to a flag. The
// messages name the option without its dashes.
TEST(HelpRequest, ReadingErrorsStillWinOverHelp) {
  struct Case {
    std::vector<std::string> args;
    std::string message;
  };
  const std::vector<Case> cases{
      {{"p", "--help", "--skip"}, "Argument to option 'skip' missing"},
      {{"p", "--help", "--frobnicate"}, "Unrecognized option: 'frobnicate'"},
      {{"p", "-h", "-h"}, "Option 'help' given more than once"},
      {{"p", "--help=yes"}, "Option 'help' does not take an argument"},
  };
  // An empty environment, so only the arguments can cause the errors.
  const MapEnvironment env;
  for (const Case& c : cases) {
    const ParseResult result = parse_command_line(c.args, env);
    const auto* error = std::get_if<CommandLineError>(&result);
    ASSERT_NE(error, nullptr) << c.message;
    EXPECT_EQ(error->message, c.message);
  }
}

// After "--" every argument is a filter, even one spelled like the help option.
TEST(HelpRequest, HelpAfterDoubleDashIsAFilter) {
  const MapEnvironment env;
  // The "--" itself is not kept; everything after it becomes a filter, in order.
  const std::vector<std::string> args{"p", "--", "--help", "-h"};
  const ParseResult result = parse_command_line(args, env);
  const auto* settings = std::get_if<RunSettings>(&result);
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->filters, (std::vector<std::string>{"--help", "-h"}));
}

}  // namespace
}  // namespace case_runner
