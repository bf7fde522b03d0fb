// Reading the command line and checking the settings it produces.
#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <variant>
#include <vector>

#include "case_runner/command_line.hpp"
#include "case_runner/environment.hpp"
#include "case_runner/settings.hpp"

namespace case_runner {

// Readable failure output for settings compared as a whole.
// NOLINTNEXTLINE(misc-use-anonymous-namespace): found by argument-dependent lookup, which skips those
static void PrintTo(const RunSettings& s, std::ostream* os) {
  // Renders a threshold as "warn/critical" from the raw tick counts of the two durations. The
  // printed form carries no unit, so the numbers mean whatever period TimeThreshold stores.
  const auto threshold = [](const TimeThreshold& t) {
    return fmt::format("{}/{}", t.warn.count(), t.critical.count());
  };
  // "none" marks absent time_options. Several accepted cases differ only in whether time_options
  // is present with default thresholds, so an absent value must print differently from
  // TimeOptions{}.
  std::string time = "none";
  // time_options is optional, and only its presence is checked before dereferencing, so the
  // formatting below never touches an empty optional.
  if (s.time_options) {
    const TimeOptions& t = *s.time_options;
    // enforce is printed next to the three thresholds because the report-time and ensure-time
    // cases differ only in that flag.
    time = fmt::format("enforce={} unit={} integration={} documentation={}", t.enforce,
                       threshold(t.unit), threshold(t.integration), threshold(t.documentation));
  }
  *os << fmt::format(
      "list={} filters=[{}] exact={} skip=[{}] ignored={} exclude_expected_failures={} "
      "run_cases={} run_benchmarks={} logfile={} capture={} test_threads={} color={} format={} "
      "show_output={} time=({}) shuffle={} shuffle_seed={} fail_fast={} force_run_in_process={}",
      s.list, fmt::join(s.filters, ","), s.exact, fmt::join(s.skip, ","),
      static_cast<int>(s.ignored), s.exclude_expected_failures, s.run_cases, s.run_benchmarks,
      s.logfile.value_or("<none>"), s.capture,
      s.test_threads ? std::to_string(*s.test_threads) : "<none>", static_cast<int>(s.colour),
      static_cast<int>(s.format), s.show_output, time, s.shuffle,
      s.shuffle_seed ? std::to_string(*s.shuffle_seed) : "<none>", s.fail_fast,
      s.force_run_in_process);
}

namespace {

using Vars = std::map<std::string, std::string, std::less<>>;

// The unlock variable, which -Z needs.
const Vars kUnlocked{{"WRENFALLOW_TEST_UNSTABLE", "1"}};

// Builds a full argument vector with a fixed program name in front. parse_command_line treats
// element zero as the name and not as a filter: the "no arguments" case expects no filters,
// although "runner" is always present.
ParseResult parse(const std::vector<std::string>& args_after_name, const Vars& vars = {}) {
  // Any word would do here. Only its position matters, since no shown case expects it in the
  // settings.
  std::vector<std::string> args{"runner"};
  // The case's arguments are appended in order after the name, so their relative order, which
  // repetition and filter order depend on, is unchanged.
  args.insert(args.end(), args_after_name.begin(), args_after_name.end());
  // vars becomes the whole environment the parser sees. A call without vars therefore runs with no
  // unlock variable, and -Z and the unstable flags stay locked.
  return parse_command_line(args, MapEnvironment(vars));
}

// Test names from each case's description.
template <class Case>
std::string readable_name(const ::testing::TestParamInfo<Case>& info) {
  // Gtest allows only letters, digits and underscores in parameterized test names, so this maps
  // every other byte to '_'. For example, "bench alone turns cases off" becomes
  // "bench_alone_turns_cases_off".
  std::string name;
  // The loop works byte by byte, so a multibyte character yields one underscore per byte. Two
  // names that differ only in punctuation would collide, so each case name must stay unique after
  // this mapping.
  for (const char c : info.param.name) {
    // The cast to unsigned char keeps std::isalnum defined for bytes above 127, which a plain char
    // may hold as a negative value.
    name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  }
  // "no-capture" becomes "no_capture" while "nocapture" stays as it is, so those two neighbouring
  // cases keep distinct names.
  return name;
}

// Reduces a ParseResult to one string, the kind of outcome plus any message. A single EXPECT_EQ
// then checks both which alternative came back and its exact text, and a wrong kind fails with a
// readable difference.
std::string describe(const ParseResult& result) {
  // The visitor must return a string for every alternative the variant can hold. if constexpr
  // picks the branch at compile time, so each branch only has to compile for its own type.
  return std::visit(
      [](const auto& r) -> std::string {
        using T = std::decay_t<decltype(r)>;
        // Settings and help carry no text worth comparing here, so they map to fixed words. An
        // error test that unexpectedly parsed shows up as "settings".
        if constexpr (std::is_same_v<T, RunSettings>) {
          return "settings";
        } else if constexpr (std::is_same_v<T, HelpRequested>) {
          return "help";
        } else if constexpr (std::is_same_v<T, CommandLineError>) {
          // The "error: " prefix separates command-line errors from setting failures, which can
          // carry similar messages. The two suites compare against different prefixes.
          return "error: " + r.message;
        } else {
          // Every remaining alternative lands here and is read through a message member. Variables
          // that cannot be used produce this kind, as the UnusableVariable suite expects.
          return "setting failure: " + r.message;
        }
      },
      result);
}

// ---------------------------------------------------------------------------
// Rejected command lines: every message, exactly as shown after "error: ".

struct ErrorCase {
  // Arguments after the program name, passed through parse() unchanged.
  std::vector<std::string> args;
  // Compared with the text after "error: ", with no trimming, so quotes, backticks and trailing
  // text must match byte for byte.
  std::string message;
  // An omitted vars means an empty environment, which leaves unstable options locked. Cases that
  // need them unlocked pass kUnlocked explicitly.
  Vars vars = {};  // NOLINT(readability-redundant-member-init): cases may omit it under -Wextra
};

// Gtest uses this to name a failing parameter. Only the arguments are shown, so cases that differ
// only in environment print alike.
void PrintTo(const ErrorCase& c, std::ostream* os) {
  *os << fmt::format("[{}]", fmt::join(c.args, " "));
}

// The fixture holds no state. Each parameter supplies the arguments, the environment and the
// expected message.
class RejectedCommandLine : public ::testing::TestWithParam<ErrorCase> {};

// Building the expectation as "error: " + message also fails the test when parsing succeeds or
// gives a setting failure, because describe prefixes those differently.
TEST_P(RejectedCommandLine, GivesItsMessage) {
  // GetParam() is called for both args and vars, and each call returns the same case object, so
  // the two always belong together.
  EXPECT_EQ(describe(parse(GetParam().args, GetParam().vars)), "error: " + GetParam().message);
}

// These cases fail while the arguments themselves are read: unknown names, a value given to a
// flag, a missing value, or a repeated option. The later cases show that a repeated option is
// named by its long form even when it was typed as -q or --q, e.g. "-qq" reports 'quiet'.
INSTANTIATE_TEST_SUITE_P(
    Reading, RejectedCommandLine,
    ::testing::Values(
        ErrorCase{{"--frobnicate"}, "Unrecognized option: 'frobnicate'"},
        ErrorCase{{"-x"}, "Unrecognized option: 'x'"},
        // No abbreviations.
        ErrorCase{{"--exac"}, "Unrecognized option: 'exac'"},
        ErrorCase{{"--qu"}, "Unrecognized option: 'qu'"},
        ErrorCase{{"--=x"}, "Unrecognized option: ''"},
        // Every letter after one dash is an option of its own.
        ErrorCase{{"-qx"}, "Unrecognized option: 'x'"},
        ErrorCase{{"-q=1"}, "Unrecognized option: '='"},
        // A letter is a whole character; a stray byte stands for itself.
        ErrorCase{{"-\xc3\xa9"}, "Unrecognized option: '\xc3\xa9'"},
        ErrorCase{{"-q\xff"}, "Unrecognized option: '\xff'"},
        ErrorCase{{"--exact=1"}, "Option 'exact' does not take an argument"},
        ErrorCase{{"--exact="}, "Option 'exact' does not take an argument"},
        // A one-byte long name is the short option, named as typed.
        ErrorCase{{"--q=1"}, "Option 'q' does not take an argument"},
        ErrorCase{{"--format"}, "Argument to option 'format' missing"},
        ErrorCase{{"--exact", "--logfile"}, "Argument to option 'logfile' missing"},
        ErrorCase{{"--skip", "a", "--skip"}, "Argument to option 'skip' missing"},
        ErrorCase{{"-Z"}, "Argument to option 'Z' missing"},
        ErrorCase{{"--Z"}, "Argument to option 'Z' missing"},
        ErrorCase{{"-qZ"}, "Argument to option 'Z' missing"},
        ErrorCase{{"--exact", "--exact"}, "Option 'exact' given more than once"},
        ErrorCase{{"-qq"}, "Option 'quiet' given more than once"},
        ErrorCase{{"-q", "--quiet"}, "Option 'quiet' given more than once"},
        ErrorCase{{"--q", "-q"}, "Option 'quiet' given more than once"},
        ErrorCase{{"--logfile", "a", "--logfile=b"}, "Option 'logfile' given more than once"},
        ErrorCase{{"--nocapture", "--nocapture"}, "Option 'nocapture' given more than once"},
        ErrorCase{{"-Z", "unstable-options", "-Zunstable-options"},
                  "Option 'Z' given more than once", kUnlocked},
        // Repetition is judged once every argument has been read: a malformed
        // argument later on is reported first, and of several repeated
        // options the first in help order is named.
        ErrorCase{{"--exact", "--exact", "--frobnicate"}, "Unrecognized option: 'frobnicate'"},
        ErrorCase{{"--exact", "--exact", "-q", "-q"}, "Option 'quiet' given more than once"}));

// These command lines read fine but fail a later check. For the two number options, the bracketed
// parser text separates an empty value, a bad character and overflow. For example,
// "--test-threads=0" parses as a number but has its own zero message, "000" counts as zero too,
// and "-2" or " 2" fail on the first non-digit.
INSTANTIATE_TEST_SUITE_P(
    Checks, RejectedCommandLine,
    ::testing::Values(
        ErrorCase{{"-Z", "unstable-options"},
                  "the option `Z` is only accepted on the nightly compiler"},
        // Without the unlock variable the value is not even looked at.
        ErrorCase{{"-Zbogus"}, "the option `Z` is only accepted on the nightly compiler"},
        ErrorCase{{"-Z", "bogus"}, "Unrecognized option to `Z`", kUnlocked},
        ErrorCase{{"-Z", "Unstable-Options"}, "Unrecognized option to `Z`", kUnlocked},
        // The value of -Z is the next argument whatever it looks like.
        ErrorCase{{"-Z", "--"}, "Unrecognized option to `Z`", kUnlocked},
        ErrorCase{{"--force-run-in-process"},
                  "The \"force-run-in-process\" flag is only accepted on the nightly compiler "
                  "with -Z unstable-options"},
        ErrorCase{{"--exclude-should-panic"},
                  "The \"exclude-should-panic\" flag is only accepted on the nightly compiler "
                  "with -Z unstable-options"},
        ErrorCase{{"--fail-fast"},
                  "The \"fail-fast\" flag is only accepted on the nightly compiler with -Z "
                  "unstable-options"},
        ErrorCase{{"--report-time"},
                  "The \"report-time\" flag is only accepted on the nightly compiler with -Z "
                  "unstable-options"},
        ErrorCase{{"--ensure-time"},
                  "The \"ensure-time\" flag is only accepted on the nightly compiler with -Z "
                  "unstable-options"},
        ErrorCase{{"--shuffle"},
                  "The \"shuffle\" flag is only accepted on the nightly compiler with -Z "
                  "unstable-options"},
        ErrorCase{{"--shuffle-seed=1"},
                  "The \"shuffle-seed\" option is only accepted on the nightly compiler with -Z "
                  "unstable-options"},
        ErrorCase{{"-Z", "unstable-options", "--shuffle-seed=abc"},
                  "argument for --shuffle-seed must be a number (error: invalid digit found in "
                  "string)",
                  kUnlocked},
        ErrorCase{{"-Z", "unstable-options", "--shuffle-seed="},
                  "argument for --shuffle-seed must be a number (error: cannot parse integer "
                  "from empty string)",
                  kUnlocked},
        ErrorCase{{"-Z", "unstable-options", "--shuffle-seed", "-1"},
                  "argument for --shuffle-seed must be a number (error: invalid digit found in "
                  "string)",
                  kUnlocked},
        ErrorCase{{"-Z", "unstable-options", "--shuffle-seed=18446744073709551616"},
                  "argument for --shuffle-seed must be a number (error: number too large to fit "
                  "in target type)",
                  kUnlocked},
        ErrorCase{{"--include-ignored", "--ignored"},
                  "the options --include-ignored and --ignored are mutually exclusive"},
        ErrorCase{{"--test-threads=0"}, "argument for --test-threads must not be 0"},
        ErrorCase{{"--test-threads", "000"}, "argument for --test-threads must not be 0"},
        ErrorCase{{"--test-threads=-2"},
                  "argument for --test-threads must be a number > 0 (error: invalid digit found "
                  "in string)"},
        ErrorCase{{"--test-threads="},
                  "argument for --test-threads must be a number > 0 (error: cannot parse integer "
                  "from empty string)"},
        ErrorCase{{"--test-threads=+"},
                  "argument for --test-threads must be a number > 0 (error: invalid digit found "
                  "in string)"},
        ErrorCase{{"--test-threads=++2"},
                  "argument for --test-threads must be a number > 0 (error: invalid digit found "
                  "in string)"},
        ErrorCase{{"--test-threads= 2"},
                  "argument for --test-threads must be a number > 0 (error: invalid digit found "
                  "in string)"},
        ErrorCase{{"--test-threads=2.0"},
                  "argument for --test-threads must be a number > 0 (error: invalid digit found "
                  "in string)"},
        ErrorCase{{"--test-threads=18446744073709551616"},
                  "argument for --test-threads must be a number > 0 (error: number too large to "
                  "fit in target type)"},
        ErrorCase{{"--test-threads=99999999999999999999999999999999999999"},
                  "argument for --test-threads must be a number > 0 (error: number too large to "
                  "fit in target type)"},
        // Any non-digit makes the digit error, however long the number.
        ErrorCase{{"--test-threads=99999999999999999999x"},
                  "argument for --test-threads must be a number > 0 (error: invalid digit found "
                  "in string)"},
        ErrorCase{{"--color=purple"},
                  "argument for --color must be auto, always, or never (was purple)"},
        ErrorCase{{"--color", "Always"},
                  "argument for --color must be auto, always, or never (was Always)"},
        ErrorCase{{"--color="}, "argument for --color must be auto, always, or never (was )"},
        ErrorCase{{"--format=json"},
                  "The \"json\" format is only accepted on the nightly compiler with -Z "
                  "unstable-options"},
        ErrorCase{{"--format", "junit"},
                  "The \"junit\" format is only accepted on the nightly compiler with -Z "
                  "unstable-options"},
        ErrorCase{{"--format=xml"},
                  "argument for --format must be pretty, terse, json or junit (was xml)"},
        ErrorCase{{"-Z", "unstable-options", "--format=JSON"},
                  "argument for --format must be pretty, terse, json or junit (was JSON)",
                  kUnlocked}));

// When several settings are wrong, the checks' fixed order picks the message.
INSTANTIATE_TEST_SUITE_P(
    CheckOrder, RejectedCommandLine,
    ::testing::Values(
        ErrorCase{{"--fail-fast", "-Z", "bogus"}, "Unrecognized option to `Z`", kUnlocked},
        ErrorCase{{"--ensure-time", "--report-time", "--fail-fast", "--exclude-should-panic",
                   "--force-run-in-process"},
                  "The \"force-run-in-process\" flag is only accepted on the nightly compiler "
                  "with -Z unstable-options"},
        ErrorCase{{"--ensure-time", "--report-time", "--fail-fast"},
                  "The \"fail-fast\" flag is only accepted on the nightly compiler with -Z "
                  "unstable-options"},
        ErrorCase{{"--ensure-time", "--report-time"},
                  "The \"report-time\" flag is only accepted on the nightly compiler with -Z "
                  "unstable-options"},
        ErrorCase{{"--shuffle-seed=1", "--shuffle", "--report-time"},
                  "The \"report-time\" flag is only accepted on the nightly compiler with -Z "
                  "unstable-options"},
        ErrorCase{{"--shuffle-seed=1", "--shuffle"},
                  "The \"shuffle\" flag is only accepted on the nightly compiler with -Z "
                  "unstable-options"},
        ErrorCase{{"--include-ignored", "--ignored", "--shuffle-seed=1"},
                  "The \"shuffle-seed\" option is only accepted on the nightly compiler with -Z "
                  "unstable-options"},
        ErrorCase{{"--format=json", "--color=purple", "--test-threads=0", "--include-ignored",
                   "--ignored"},
                  "the options --include-ignored and --ignored are mutually exclusive"},
        ErrorCase{{"--format=json", "--color=purple", "--test-threads=0"},
                  "argument for --test-threads must not be 0"},
        ErrorCase{{"--format=json", "--color=purple"},
                  "argument for --color must be auto, always, or never (was purple)"}));

// ---------------------------------------------------------------------------
// Accepted command lines: the whole settings record.

struct SettingsCase {
  // Becomes the gtest case name through readable_name, and is what PrintTo shows.
  std::string name;
  // Passed after the program name. Unstable cases get their unlock arguments from unstable_with or
  // spell them out.
  std::vector<std::string> args;
  // An empty lambda means the command line must produce exactly the default RunSettings.
  std::function<void(RunSettings&)> expect;  // applied to the defaults
  // Defaults to the unlock variable, unlike ErrorCase, so these cases need only the -Z argument to
  // use unstable options. "unlock value may be empty" overrides it with an empty value.
  Vars vars = kUnlocked;
};

// Failing cases are identified by their name alone, which readable_name also turns into the test
// name.
void PrintTo(const SettingsCase& c, std::ostream* os) { *os << c.name; }

// Stateless fixture: each parameter carries arguments, environment and the expected change to the
// defaults.
class AcceptedCommandLine : public ::testing::TestWithParam<SettingsCase> {};

TEST_P(AcceptedCommandLine, GivesTheseSettings) {
  // The case's own vars are used unchanged, so whether unstable options are unlocked depends on
  // the case.
  const ParseResult result = parse(GetParam().args, GetParam().vars);
  // get_if yields null for help, errors and setting failures, which the next line turns into a
  // readable stop.
  const auto* settings = std::get_if<RunSettings>(&result);
  // ASSERT rather than EXPECT ends the test here, so a null pointer is never dereferenced.
  // Streaming describe(result) puts the error text into the failure.
  ASSERT_NE(settings, nullptr) << describe(result);
  // Starts from the defaults, the same record the "no arguments" case expects unchanged.
  RunSettings expected;
  // Mutating the defaults keeps each case to the fields it changes. Every other field must still
  // equal its default.
  GetParam().expect(expected);
  // Compares the whole record, so any unexpected side effect of an option fails here. The PrintTo
  // above makes the two records readable in the failure.
  EXPECT_EQ(*settings, expected);
}

// The two-argument spelling of the unlock. It is used alone as the arguments of environment cases
// and as a prefix through unstable_with.
const std::vector<std::string> kUnstable{"-Z", "unstable-options"};

// Takes the vector by value, so the caller's braced list becomes the working copy. For example,
// {"--shuffle"} becomes {"-Z", "unstable-options", "--shuffle"}.
std::vector<std::string> unstable_with(std::vector<std::string> args) {
  // The unlock goes first, although the cases below show that option order does not affect which
  // settings are produced.
  args.insert(args.begin(), kUnstable.begin(), kUnstable.end());
  return args;
}

// Each case changes the defaults only as far as its arguments require. The environment holds the
// unlock variable unless the case replaces it.
INSTANTIATE_TEST_SUITE_P(
    Settings, AcceptedCommandLine,
    ::testing::Values(
        SettingsCase{"no arguments", {}, [](RunSettings&) {}},
        SettingsCase{"filters in order",
                     {"b", "a"},
                     [](RunSettings& s) { s.filters = {"b", "a"}; }},
        SettingsCase{"options and filters mixed",
                     {"one", "--exact", "two"},
                     [](RunSettings& s) {
                       // Filters keep their order with the option removed from between them, so
                       // options and filters can be mixed freely before "--".
                       s.filters = {"one", "two"};
                       s.exact = true;
                     }},
        SettingsCase{"a lone dash is a filter", {"-"}, [](RunSettings& s) { s.filters = {"-"}; }},
        SettingsCase{"everything after -- is a filter",
                     {"--exact", "--", "--list", "-q", "--", "--frobnicate"},
                     [](RunSettings& s) {
                       // --exact is still read as an option because it comes before the first
                       // "--".
                       s.exact = true;
                       // After the first "--" every argument is a filter, even a second "--" and
                       // names that would otherwise be rejected as unknown.
                       s.filters = {"--list", "-q", "--", "--frobnicate"};
                     }},
        SettingsCase{"skip repeats in order, in all spellings",
                     {"--skip", "a", "--skip=b", "--skip=", "--skip", "--exact"},
                     [](RunSettings& s) { s.skip = {"a", "b", "", "--exact"}; }},
        SettingsCase{"a value may contain '='",
                     {"--skip=x=y", "--logfile", "a=b"},
                     [](RunSettings& s) {
                       // Only the first '=' separates the option name from its value, so the value
                       // keeps any later '=' characters.
                       s.skip = {"x=y"};
                       // A value given as a separate argument is taken whole, even when it
                       // contains '='.
                       s.logfile = "a=b";
                     }},
        SettingsCase{"an empty logfile value is kept",
                     {"--logfile="},
                     [](RunSettings& s) { s.logfile = ""; }},
        SettingsCase{"list", {"--list"}, [](RunSettings& s) { s.list = true; }},
        SettingsCase{"show output", {"--show-output"}, [](RunSettings& s) { s.show_output = true; }},
        SettingsCase{"include ignored",
                     {"--include-ignored"},
                     [](RunSettings& s) { s.ignored = IgnoredHandling::All; }},
        SettingsCase{"ignored only",
                     {"--ignored"},
                     [](RunSettings& s) { s.ignored = IgnoredHandling::IgnoredOnly; }},
        SettingsCase{"bench alone turns cases off",
                     {"--bench"},
                     [](RunSettings& s) {
                       // --bench without --test turns case running off. With --test as well,
                       // run_cases keeps its default of true, as the next case shows.
                       s.run_benchmarks = true;
                       // This is the only field --bench alone clears.
                       s.run_cases = false;
                     }},
        SettingsCase{"bench with test runs both",
                     {"--test", "--bench"},
                     [](RunSettings& s) { s.run_benchmarks = true; }},
        SettingsCase{"test alone", {"--test"}, [](RunSettings&) {}},
        SettingsCase{"no-capture", {"--no-capture"}, [](RunSettings& s) { s.capture = false; }},
        SettingsCase{"nocapture", {"--nocapture"}, [](RunSettings& s) { s.capture = false; }},
        SettingsCase{"both capture spellings at once",
                     {"--nocapture", "--no-capture"},
                     [](RunSettings& s) { s.capture = false; }},
        SettingsCase{"test threads", {"--test-threads", "4"},
                     [](RunSettings& s) { s.test_threads = 4; }},
        SettingsCase{"test threads with plus sign",
                     {"--test-threads=+2"},
                     [](RunSettings& s) { s.test_threads = 2; }},
        SettingsCase{"test threads with leading zeros",
                     {"--test-threads=007"},
                     [](RunSettings& s) { s.test_threads = 7; }},
        SettingsCase{"test threads at the size limit",
                     {"--test-threads=18446744073709551615"},
                     [](RunSettings& s) { s.test_threads = std::numeric_limits<std::size_t>::max(); }},
        SettingsCase{"color always", {"--color=always"},
                     [](RunSettings& s) { s.colour = ColourSetting::Always; }},
        SettingsCase{"color never", {"--color", "never"},
                     [](RunSettings& s) { s.colour = ColourSetting::Never; }},
        SettingsCase{"color auto", {"--color=auto"}, [](RunSettings&) {}},
        SettingsCase{"quiet is terse", {"-q"}, [](RunSettings& s) { s.format = OutputFormat::Terse; }},
        SettingsCase{"quiet long form", {"--quiet"},
                     [](RunSettings& s) { s.format = OutputFormat::Terse; }},
        SettingsCase{"one-byte long name is the short option",
                     {"--q"},
                     [](RunSettings& s) { s.format = OutputFormat::Terse; }},
        SettingsCase{"explicit format wins over quiet", {"-q", "--format=pretty"}, [](RunSettings&) {}},
        SettingsCase{"format terse", {"--format", "terse"},
                     [](RunSettings& s) { s.format = OutputFormat::Terse; }},
        SettingsCase{"format json", unstable_with({"--format=json"}),
                     [](RunSettings& s) { s.format = OutputFormat::Json; }},
        SettingsCase{"format junit", unstable_with({"--format", "junit"}),
                     [](RunSettings& s) { s.format = OutputFormat::Junit; }},
        SettingsCase{"unlock value may be empty",
                     {"-Z", "unstable-options", "--fail-fast"},
                     [](RunSettings& s) { s.fail_fast = true; },
                     Vars{{"WRENFALLOW_TEST_UNSTABLE", ""}}},
        SettingsCase{"unstable flags",
                     unstable_with({"--fail-fast", "--force-run-in-process",
                                    "--exclude-should-panic"}),
                     [](RunSettings& s) {
                       // The flag --exclude-should-panic sets the field exclude_expected_failures,
                       // so flag names and field names do not always match.
                       s.fail_fast = true;
                       s.force_run_in_process = true;
                       s.exclude_expected_failures = true;
                     }},
        SettingsCase{"Z value attached", {"-Zunstable-options", "--fail-fast"},
                     [](RunSettings& s) { s.fail_fast = true; }},
        SettingsCase{"Z as one-byte long name", {"--Z=unstable-options", "--fail-fast"},
                     [](RunSettings& s) { s.fail_fast = true; }},
        SettingsCase{"grouped letters, Z taking the rest",
                     {"-qZunstable-options", "--fail-fast"},
                     [](RunSettings& s) {
                       // q takes no value, so Z, the next letter, takes the rest of the same
                       // argument, "unstable-options", as its value.
                       s.format = OutputFormat::Terse;
                       // The unlock given inside the group still allows --fail-fast.
                       s.fail_fast = true;
                     }},
        SettingsCase{"grouped letters, Z taking the next argument",
                     {"-qZ", "unstable-options", "--fail-fast"},
                     [](RunSettings& s) {
                       // Z is the last letter of its group, so the following argument becomes its
                       // value, just as with a lone -Z.
                       s.format = OutputFormat::Terse;
                       // The result equals the attached form above.
                       s.fail_fast = true;
                     }},
        SettingsCase{"report time", unstable_with({"--report-time"}),
                     [](RunSettings& s) { s.time_options = TimeOptions{}; }},
        SettingsCase{"ensure time enforces",
                     unstable_with({"--ensure-time"}),
                     [](RunSettings& s) {
                       // --ensure-time creates the time options with their default thresholds and
                       // turns enforcement on. --report-time alone leaves enforce false.
                       s.time_options = TimeOptions{};
                       // Set on the default TimeOptions because time_options was just emplaced.
                       s.time_options->enforce = true;
                     }},
        SettingsCase{"report and ensure time together",
                     unstable_with({"--report-time", "--ensure-time"}),
                     [](RunSettings& s) {
                       // Giving both flags yields the same record as --ensure-time alone. Neither
                       // flag cancels the other.
                       s.time_options = TimeOptions{};
                       s.time_options->enforce = true;
                     }},
        SettingsCase{"shuffle", unstable_with({"--shuffle"}), [](RunSettings& s) { s.shuffle = true; }},
        SettingsCase{"shuffle seed", unstable_with({"--shuffle-seed", "42"}),
                     [](RunSettings& s) { s.shuffle_seed = 42; }},
        SettingsCase{"shuffle seed with plus sign", unstable_with({"--shuffle-seed=+0"}),
                     [](RunSettings& s) { s.shuffle_seed = 0; }},
        SettingsCase{"largest shuffle seed",
                     unstable_with({"--shuffle-seed=18446744073709551615"}),
                     [](RunSettings& s) {
                       // 18446744073709551615 is the largest uint64 value and is accepted. The
                       // error cases show that one more than this overflows.
                       s.shuffle_seed = std::numeric_limits<std::uint64_t>::max();
                     }}),
    readable_name<SettingsCase>);

// ---------------------------------------------------------------------------
// Environment settings: each read only when its option allows it.

struct EnvCase {
  // Becomes the test name through readable_name.
  std::string name;
  std::vector<std::string> args;
  // The environment without the unlock variable, which the test adds. The arguments still decide
  // whether unstable options are enabled.
  Vars vars;
  // Applied to default RunSettings, in the same way as in SettingsCase.
  std::function<void(RunSettings&)> expect;  // applied to the defaults
};

// Failures are identified by name alone.
void PrintTo(const EnvCase& c, std::ostream* os) { *os << c.name; }

// Stateless fixture for settings read from environment variables.
class EnvironmentSetting : public ::testing::TestWithParam<EnvCase> {};

TEST_P(EnvironmentSetting, GivesTheseSettings) {
  // Copied so the unlock variable can be added without changing the shared case.
  Vars vars = GetParam().vars;
  // emplace leaves an existing key unchanged, so a case that named the unlock variable itself
  // would keep its own value.
  vars.emplace("WRENFALLOW_TEST_UNSTABLE", "1");
  // The cases below show that the unlock variable alone unlocks nothing: the shuffle variables are
  // read only when the arguments include -Z unstable-options.
  const ParseResult result = parse(GetParam().args, vars);
  const auto* settings = std::get_if<RunSettings>(&result);
  // Stops before dereferencing when the environment produced an error or a setting failure, and
  // shows its message.
  ASSERT_NE(settings, nullptr) << describe(result);
  RunSettings expected;
  GetParam().expect(expected);
  // The whole record must match, so a variable that should not be read must leave every field at
  // its default.
  EXPECT_EQ(*settings, expected);
}

using std::chrono::milliseconds;

// Sets the three thresholds and leaves enforce at its default. Cases using --ensure-time set
// enforce afterwards.
TimeOptions time_with(TimeThreshold unit, TimeThreshold integration, TimeThreshold documentation) {
  TimeOptions options;
  options.unit = unit;
  options.integration = integration;
  options.documentation = documentation;
  return options;
}

// The default thresholds for unit cases, 50 warn and 100 critical milliseconds. TimeOptions{} must
// match them, because "a threshold that is not text is absent" expects the plain default record.
const TimeThreshold kUnitDefault{milliseconds(50), milliseconds(100)};
// The default for both integration and documentation cases, 500 and 1000 milliseconds, ten times
// the unit default.
const TimeThreshold kLongDefault{milliseconds(500), milliseconds(1000)};

// For the capture variable, only the exact value "0" keeps capture. "00", "false" and the empty
// value all turn it off, so this is a string comparison and not a number or boolean parse.
INSTANTIATE_TEST_SUITE_P(
    Variables, EnvironmentSetting,
    ::testing::Values(
        EnvCase{"nocapture one", {}, {{"WRENFALLOW_TEST_NOCAPTURE", "1"}},
                [](RunSettings& s) { s.capture = false; }},
        EnvCase{"nocapture empty", {}, {{"WRENFALLOW_TEST_NOCAPTURE", ""}},
                [](RunSettings& s) { s.capture = false; }},
        EnvCase{"nocapture false word", {}, {{"WRENFALLOW_TEST_NOCAPTURE", "false"}},
                [](RunSettings& s) { s.capture = false; }},
        EnvCase{"nocapture 00", {}, {{"WRENFALLOW_TEST_NOCAPTURE", "00"}},
                [](RunSettings& s) { s.capture = false; }},
        EnvCase{"nocapture zero keeps capture", {}, {{"WRENFALLOW_TEST_NOCAPTURE", "0"}},
                [](RunSettings&) {}},
        EnvCase{"nocapture not text keeps capture", {}, {{"WRENFALLOW_TEST_NOCAPTURE", "\xff"}},
                [](RunSettings&) {}},
        EnvCase{"no-capture flag beats a zero variable",
                {"--no-capture"},
                {{"WRENFALLOW_TEST_NOCAPTURE", "0"}},
                [](RunSettings& s) { s.capture = false; }},
        EnvCase{"shuffle variable with unstable options",
                kUnstable,
                {{"WRENFALLOW_TEST_SHUFFLE", "yes"}},
                [](RunSettings& s) { s.shuffle = true; }},
        EnvCase{"shuffle variable empty", kUnstable, {{"WRENFALLOW_TEST_SHUFFLE", ""}},
                [](RunSettings& s) { s.shuffle = true; }},
        EnvCase{"shuffle variable zero", kUnstable, {{"WRENFALLOW_TEST_SHUFFLE", "0"}},
                [](RunSettings&) {}},
        EnvCase{"shuffle variable not text", kUnstable, {{"WRENFALLOW_TEST_SHUFFLE", "\xc0\xaf"}},
                [](RunSettings&) {}},
        EnvCase{"shuffle variable unread without unstable options",
                {},
                {{"WRENFALLOW_TEST_SHUFFLE", "1"}},
                [](RunSettings&) {}},
        EnvCase{"shuffle seed variable", kUnstable, {{"WRENFALLOW_TEST_SHUFFLE_SEED", "+7"}},
                [](RunSettings& s) { s.shuffle_seed = 7; }},
        EnvCase{"shuffle seed option wins over the variable",
                unstable_with({"--shuffle-seed=3"}),
                {{"WRENFALLOW_TEST_SHUFFLE_SEED", "bogus"}},
                [](RunSettings& s) { s.shuffle_seed = 3; }},
        EnvCase{"shuffle seed variable unread without unstable options",
                {},
                {{"WRENFALLOW_TEST_SHUFFLE_SEED", "bogus"}},
                [](RunSettings&) {}},
        EnvCase{"shuffle seed variable not text",
                kUnstable,
                {{"WRENFALLOW_TEST_SHUFFLE_SEED", "1\xff"}},
                [](RunSettings&) {}},
        EnvCase{"thread-count variable is left to the run",
                {},
                {{"WRENFALLOW_TEST_THREADS", "bogus"}},
                [](RunSettings&) {}},
        EnvCase{"thresholds unread without time options",
                {},
                {{"WRENFALLOW_TEST_TIME_UNIT", "bogus"}},
                [](RunSettings&) {}},
        EnvCase{"thresholds unread with unstable options alone",
                kUnstable,
                {{"WRENFALLOW_TEST_TIME_UNIT", "bogus"}},
                [](RunSettings&) {}},
        EnvCase{"each type's thresholds",
                unstable_with({"--report-time"}),
                {{"WRENFALLOW_TEST_TIME_UNIT", "10,20"},
                 {"WRENFALLOW_TEST_TIME_INTEGRATION", "+1,1"},
                 {"WRENFALLOW_TEST_TIME_DOCTEST", "0,0"}},
                [](RunSettings& s) {
                  // "+1,1" accepts a plus sign and equal warn and critical values. "0,0" shows
                  // that zero thresholds are allowed.
                  s.time_options = time_with({milliseconds(10), milliseconds(20)},
                                             {milliseconds(1), milliseconds(1)},
                                             {milliseconds(0), milliseconds(0)});
                }},
        EnvCase{"an absent variable keeps its type's defaults",
                unstable_with({"--ensure-time"}),
                {{"WRENFALLOW_TEST_TIME_INTEGRATION", "700,900"}},
                [](RunSettings& s) {
                  // Only the integration threshold comes from its variable. The unit and
                  // documentation thresholds stay at their own types' defaults.
                  s.time_options =
                      time_with(kUnitDefault, {milliseconds(700), milliseconds(900)}, kLongDefault);
                  // Enforcement comes from --ensure-time and not from any variable.
                  s.time_options->enforce = true;
                }},
        EnvCase{"a threshold that is not text is absent",
                unstable_with({"--report-time"}),
                {{"WRENFALLOW_TEST_TIME_UNIT", "1,\xff"}},
                [](RunSettings& s) { s.time_options = TimeOptions{}; }},
        // Beyond what milliseconds can hold: saturated, not wrapped negative.
        EnvCase{"thresholds at the unsigned 64-bit limit",
                unstable_with({"--report-time"}),
                {{"WRENFALLOW_TEST_TIME_DOCTEST", "18446744073709551615,18446744073709551615"}},
                [](RunSettings& s) {
                  // Warn and critical are equal here, so the warn-not-above-critical check still
                  // passes after both saturate.
                  s.time_options = time_with(kUnitDefault, kLongDefault,
                                             {milliseconds::max(), milliseconds::max()});
                }}),
    readable_name<EnvCase>);

// Has no name field, so failures are identified by the printed arguments.
struct FailureCase {
  // Must include the unlock arguments. Every case does, because the seed and threshold variables
  // are read only when unstable options are enabled.
  std::vector<std::string> args;
  // Without the unlock variable, which the test adds.
  Vars vars;
  // Compared after the "setting failure: " prefix, and the check fails if the parse produced an
  // error instead.
  std::string message;
};

// Prints the arguments only, so cases that share them, such as several using kReportTime, look
// alike in the output.
void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << fmt::format("[{}]", fmt::join(c.args, " "));
}

// Stateless fixture for environment values that make parsing fail.
class UnusableVariable : public ::testing::TestWithParam<FailureCase> {};

TEST_P(UnusableVariable, StopsWithASettingFailure) {
  Vars vars = GetParam().vars;
  // emplace keeps a case's own unlock value if one is given. No case below gives one.
  vars.emplace("WRENFALLOW_TEST_UNSTABLE", "1");
  // The message is the full text after the prefix, including the variable's value exactly as set.
  EXPECT_EQ(describe(parse(GetParam().args, vars)), "setting failure: " + GetParam().message);
}

// The shortest command line that makes the threshold variables be read: unlock plus --report-time.
const std::vector<std::string> kReportTime{"-Z", "unstable-options", "--report-time"};

// An empty seed variable is a failure, whereas an empty shuffle variable turns shuffling on. In
// threshold values, "6,5" fails because warn 6 exceeds critical 5. Each message quotes the
// variable's text unchanged, e.g. "x7" in backticks for the seed.
INSTANTIATE_TEST_SUITE_P(
    Variables, UnusableVariable,
    ::testing::Values(
        FailureCase{kUnstable,
                    {{"WRENFALLOW_TEST_SHUFFLE_SEED", "x7"}},
                    "WRENFALLOW_TEST_SHUFFLE_SEED is `x7`, should be a number."},
        FailureCase{kUnstable,
                    {{"WRENFALLOW_TEST_SHUFFLE_SEED", ""}},
                    "WRENFALLOW_TEST_SHUFFLE_SEED is ``, should be a number."},
        FailureCase{kUnstable,
                    {{"WRENFALLOW_TEST_SHUFFLE_SEED", "18446744073709551616"}},
                    "WRENFALLOW_TEST_SHUFFLE_SEED is `18446744073709551616`, should be a number."},
        FailureCase{kReportTime,
                    {{"WRENFALLOW_TEST_TIME_UNIT", "100"}},
                    "Duration variable WRENFALLOW_TEST_TIME_UNIT expected to have 2 numbers "
                    "separated by comma, but got 100"},
        FailureCase{kReportTime,
                    {{"WRENFALLOW_TEST_TIME_INTEGRATION", ""}},
                    "Duration variable WRENFALLOW_TEST_TIME_INTEGRATION expected to have 2 "
                    "numbers separated by comma, but got "},
        FailureCase{kReportTime,
                    {{"WRENFALLOW_TEST_TIME_UNIT", "a,5"}},
                    "Duration value in variable WRENFALLOW_TEST_TIME_UNIT is expected to be a "
                    "number, but got a"},
        FailureCase{kReportTime,
                    {{"WRENFALLOW_TEST_TIME_UNIT", "5,b"}},
                    "Duration value in variable WRENFALLOW_TEST_TIME_UNIT is expected to be a "
                    "number, but got b"},
        // Split at the first comma only.
        FailureCase{kReportTime,
                    {{"WRENFALLOW_TEST_TIME_DOCTEST", "5,6,7"}},
                    "Duration value in variable WRENFALLOW_TEST_TIME_DOCTEST is expected to be a "
                    "number, but got 6,7"},
        FailureCase{kReportTime,
                    {{"WRENFALLOW_TEST_TIME_UNIT", ",5"}},
                    "Duration value in variable WRENFALLOW_TEST_TIME_UNIT is expected to be a "
                    "number, but got "},
        FailureCase{kReportTime,
                    {{"WRENFALLOW_TEST_TIME_UNIT", "-1,5"}},
                    "Duration value in variable WRENFALLOW_TEST_TIME_UNIT is expected to be a "
                    "number, but got -1"},
        FailureCase{kReportTime,
                    {{"WRENFALLOW_TEST_TIME_UNIT", "1,18446744073709551616"}},
                    "Duration value in variable WRENFALLOW_TEST_TIME_UNIT is expected to be a "
                    "number, but got 18446744073709551616"},
        FailureCase{kReportTime,
                    {{"WRENFALLOW_TEST_TIME_INTEGRATION", "6,5"}},
                    "Test execution warn time should be less or equal to the critical time"},
        // Read in the order unit, integration, documentation.
        FailureCase{kReportTime,
                    {{"WRENFALLOW_TEST_TIME_DOCTEST", "x"},
                     {"WRENFALLOW_TEST_TIME_INTEGRATION", "9,1"},
                     {"WRENFALLOW_TEST_TIME_UNIT", "1"}},
                    "Duration variable WRENFALLOW_TEST_TIME_UNIT expected to have 2 numbers "
                    "separated by comma, but got 1"},
        FailureCase{kReportTime,
                    {{"WRENFALLOW_TEST_TIME_DOCTEST", "x"},
                     {"WRENFALLOW_TEST_TIME_INTEGRATION", "9,1"}},
                    "Test execution warn time should be less or equal to the critical time"},
        FailureCase{{"-Z", "unstable-options", "--ensure-time"},
                    {{"WRENFALLOW_TEST_TIME_DOCTEST", "x"}},
                    "Duration variable WRENFALLOW_TEST_TIME_DOCTEST expected to have 2 numbers "
                    "separated by comma, but got x"},
        // Thresholds are read before the later checks can reject anything.
        FailureCase{{"-Z", "unstable-options", "--report-time", "--include-ignored", "--ignored",
                     "--format=xml"},
                    {{"WRENFALLOW_TEST_TIME_UNIT", "x"}},
                    "Duration variable WRENFALLOW_TEST_TIME_UNIT expected to have 2 numbers "
                    "separated by comma, but got x"},
        // The seed variable is read before the ignored-handling check.
        FailureCase{{"-Z", "unstable-options", "--include-ignored", "--ignored"},
                    {{"WRENFALLOW_TEST_SHUFFLE_SEED", "x"}},
                    "WRENFALLOW_TEST_SHUFFLE_SEED is `x`, should be a number."}));

// A -Z given with an unlock variable whose value fails to read as text stays locked. The Settings
// suite shows that an empty value is enough to unlock.
TEST(UnlockVariable, MustBeTextToUnlock) {
  // The variable is set, so this checks that its value is read, not merely that it is present.
  const ParseResult result =
      parse({"-Z", "unstable-options"}, {{"WRENFALLOW_TEST_UNSTABLE", "\xed\xa0\x80"}});
  // This is the same message as with no unlock variable at all.
  EXPECT_EQ(describe(result), "error: the option `Z` is only accepted on the nightly compiler");
}

// Calls parse_command_line directly so that the vector lacks even element zero. The parser must
// then give the defaults instead of failing on the missing program name.
TEST(CommandLine, EmptyArgumentListReadsAsNoOptions) {
  // MapEnvironment() is given no variables, so nothing is unlocked and no variable-driven setting
  // applies.
  const ParseResult result = parse_command_line({}, MapEnvironment());
  const auto* settings = std::get_if<RunSettings>(&result);
  ASSERT_NE(settings, nullptr) << describe(result);
  // The whole record must equal the defaults, the same result as a lone program name gives.
  EXPECT_EQ(*settings, RunSettings{});
}

// --skip is the one option whose repeats are kept rather than rejected as "given more than once".
// This case checks that with many repeats.
TEST(CommandLine, ManyRepeatedSkipsAreAllKept) {
  std::vector<std::string> args;
  std::vector<std::string> skips;
  // Values run from "0" to "9999", each distinct, so a lost, duplicated or reordered entry changes
  // the vector.
  for (int i = 0; i < 10000; ++i) {
    skips.push_back(std::to_string(i));
    // The attached "=" form is used for every entry, and "--skip=" with an empty value would also
    // be kept, as a Settings case shows.
    args.push_back("--skip=" + skips.back());
  }
  // The default empty environment is enough because --skip needs no unlock.
  const ParseResult result = parse(args);
  const auto* settings = std::get_if<RunSettings>(&result);
  ASSERT_NE(settings, nullptr) << describe(result);
  // Exact vector equality checks both the count and the order of all 10000 values.
  EXPECT_EQ(settings->skip, skips);
}

}  // namespace
}  // namespace case_runner
