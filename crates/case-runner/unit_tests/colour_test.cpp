// When reports are coloured: the colour setting, capture, the terminal, and
// the terminal's description in the capability database.
#include "reports/colour.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "case_runner/environment.hpp"
#include "process/terminal.hpp"
#include "report_test_support.hpp"

namespace case_runner {
namespace {

using namespace report_testing;
namespace fs = std::filesystem;

// Sets the terminal variables for one test and restores them afterwards.
class TerminalEnvironment : public ::testing::Test {
 protected:
  // Saves each variable's value or its absence, then unsets it, so every test starts with no
  // terminal variables.
  void SetUp() override {
    for (const char* name : kVariables) {
      const char* value = std::getenv(name);
      saved_.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
      set_variable(name, std::nullopt);
    }
  }
  void TearDown() override {
    // saved_ was filled in kVariables order, so index i pairs each name with its own saved value.
    for (std::size_t i = 0; i < std::size(kVariables); ++i) set_variable(kVariables[i], saved_[i]);
  }
  // Sets `name` to `value`, or unsets it when there is none; the only place
  // these tests change the environment, always while no other thread runs.
  static void set_variable(const char* name, const std::optional<std::string>& value) {
    if (value) {
      ::setenv(name, value->c_str(), 1);  // NOLINT(concurrency-mt-unsafe): no other thread runs
    } else {
      ::unsetenv(name);  // NOLINT(concurrency-mt-unsafe): no other thread runs
    }
  }
  static void set_term(const std::optional<std::string>& term) { set_variable("TERM", term); }

  // TERMINFO and TERMINFO_DIRS are saved as well because a test sets them, and a leftover value
  // would change later lookups.
  static constexpr const char* kVariables[] = {"TERM", "TERMINFO", "TERMINFO_DIRS"};
  std::vector<std::optional<std::string>> saved_;
};

TEST(Painter, ColoursOnlyWhatTheTerminalHas) {
  EXPECT_EQ(Painter::plain().paint("ok", Colour::Green), "ok");
  // for_terminal takes the colour count. With 8 colours, red, green, yellow and cyan each get
  // their own escape sequence, and each is closed by a reset.
  const Painter eight = Painter::for_terminal(8);
  EXPECT_EQ(eight.paint("FAILED", Colour::Red), "\x1b[31mFAILED\x1b[0m");
  EXPECT_EQ(eight.paint("ok", Colour::Green), "\x1b[32mok\x1b[0m");
  EXPECT_EQ(eight.paint("ignored", Colour::Yellow), "\x1b[33mignored\x1b[0m");
  EXPECT_EQ(eight.paint("bench", Colour::Cyan), "\x1b[36mbench\x1b[0m");
  // A two-colour terminal has colour 1 only.
  const Painter two = Painter::for_terminal(2);
  EXPECT_EQ(two.paint("FAILED", Colour::Red), "\x1b[31mFAILED\x1b[0m");
  // Green uses colour 2, which a two-colour terminal lacks, so the text comes back plain.
  EXPECT_EQ(two.paint("ok", Colour::Green), "ok");
}

struct TermLookup {
  std::optional<std::string> term;
  int colours;
};

TEST_F(TerminalEnvironment, ColourCountFromTheTerminalDescription) {
  // An unset or empty TERM, a name missing from the database, and a description with no colour
  // count all give 0; the two known entries give their own counts.
  const std::vector<TermLookup> table = {
      {std::nullopt, 0},
      {"", 0},
      {"wrenfallow-no-such-terminal", 0},
      {"dumb", 0},  // described, but without colours
      {"xterm", 8},
      {"xterm-256color", 256},
  };
  for (const TermLookup& t : table) {
    set_term(t.term);
    EXPECT_EQ(detail::terminal_colour_count(ProcessEnvironment()), t.colours) << t.term.value_or("(unset)");
  }
}

// A description compiled into a private directory is found through TERMINFO.
TEST_F(TerminalEnvironment, DescriptionFoundThroughTerminfo) {
  // NOLINTNEXTLINE(cert-env33-c): a fixed command asking whether tic is installed
  if (std::system("command -v tic > /dev/null 2>&1") != 0) GTEST_SKIP() << "tic not installed";
  // mkdtemp replaces the trailing XXXXXX in place, so pattern becomes the created directory's
  // path.
  char pattern[] = "/tmp/case_runner_terminfo_XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path dir = pattern;
  // A minimal source description declaring 16 colours. tic compiles it into dir, outside the
  // system database, so only the lookups below can find it.
  std::ofstream(dir / "test.src") << "wrenfallow-test|private test terminal,\n"
                                     "\tcolors#16, setaf=\\E[3%p1%dm, sgr0=\\E[m,\n";
  const std::string compile = "tic -x -o " + dir.string() + " " + (dir / "test.src").string();
  ASSERT_EQ(std::system(compile.c_str()), 0);  // NOLINT(cert-env33-c): tic on this test's own file

  set_term("wrenfallow-test");
  EXPECT_EQ(detail::terminal_colour_count(ProcessEnvironment()), 0) << "not in the system database";
  // TERMINFO alone, and then TERMINFO_DIRS alone after TERMINFO is cleared, must each lead to the
  // private directory.
  set_variable("TERMINFO", dir.string());
  EXPECT_EQ(detail::terminal_colour_count(ProcessEnvironment()), 16);
  set_variable("TERMINFO", std::nullopt);
  set_variable("TERMINFO_DIRS", dir.string());
  EXPECT_EQ(detail::terminal_colour_count(ProcessEnvironment()), 16);
  // remove_all deletes the compiled entries together with the directory.
  fs::remove_all(dir);
}

struct ColourCase {
  std::string label;
  ColourSetting setting;
  bool capture;
  bool terminal;
  std::optional<std::string> term;
  bool coloured;
};

// Expected pretty report for one passing case. The coloured form differs only in the two ok words
// being wrapped in green sequences.
const std::string kPlainRun =
    "\nrunning 1 test\n"
    "test all_retail_dual_did_mappers_parse ... ok\n"
    "\ntest result: ok. 1 passed; 0 failed; 0 ignored; 0 measured; 3 filtered out; "
    "finished in 0.05s\n\n";
const std::string kColouredRun =
    "\nrunning 1 test\n"
    "test all_retail_dual_did_mappers_parse ... \x1b[32mok\x1b[0m\n"
    "\ntest result: \x1b[32mok\x1b[0m. 1 passed; 0 failed; 0 ignored; 0 measured; 3 filtered out; "
    "finished in 0.05s\n\n";

TEST_F(TerminalEnvironment, ColourOnlyWhenAskedForAndTheTerminalIsKnown) {
  const std::string known = "xterm-256color";
  // Always colours whether or not capture is on and whether or not the output is a terminal, but
  // it still needs a known TERM with colours. Auto also needs capture on and a terminal. Never
  // colours nothing.
  const std::vector<ColourCase> table = {
      {"always", ColourSetting::Always, true, false, known, true},
      {"always, capture off", ColourSetting::Always, false, false, known, true},
      {"always, unknown terminal", ColourSetting::Always, true, true, "wrenfallow-unknown", false},
      {"always, no TERM", ColourSetting::Always, true, true, std::nullopt, false},
      {"always, terminal without colours", ColourSetting::Always, true, true, "dumb", false},
      {"auto, capture on, terminal", ColourSetting::Auto, true, true, known, true},
      {"auto, not a terminal", ColourSetting::Auto, true, false, known, false},
      {"auto, capture off", ColourSetting::Auto, false, true, known, false},
      {"never", ColourSetting::Never, true, true, known, false},
  };
  for (const ColourCase& c : table) {
    set_term(c.term);
    // Each row is checked in both formats. The terse report is only searched for a green dot,
    // since its full text is not spelled out here.
    for (OutputFormat format : {OutputFormat::Pretty, OutputFormat::Terse}) {
      RunSettings settings = settings_for(format);
      settings.colour = c.setting;
      settings.capture = c.capture;
      StringOutput output(c.terminal);
      auto report = report_for(settings, output, true);
      RunDriver run(*report, 4);
      run.start(1);
      // A single passing result after start(1) gives the one ok line that kPlainRun and
      // kColouredRun expect.
      run.result(kSweep, passed());
      run.end();
      if (format == OutputFormat::Pretty) {
        EXPECT_EQ(output.text, c.coloured ? kColouredRun : kPlainRun) << c.label;
      } else {
        EXPECT_EQ(output.text.find("\x1b[32m.\x1b[0m") != std::string::npos, c.coloured)
            << c.label << " (terse)";
      }
    }
  }
}

// Listings and the machine-readable formats carry no colour, whatever the
// setting.
TEST_F(TerminalEnvironment, ListingJsonAndJunitAreNeverColoured) {
  // A colour-capable TERM plus Always would colour a pretty run, so any escape byte below could
  // come only from the listing or the format itself.
  set_term("xterm-256color");
  RunSettings listing = settings_for(OutputFormat::Pretty);
  listing.colour = ColourSetting::Always;
  listing.list = true;
  StringOutput listed(true);
  auto report = report_for(listing, listed, true);
  list_cases(*report, kProgramCases);
  EXPECT_EQ(listed.text.find('\x1b'), std::string::npos) << listed.text;

  // One pass and one failure with captured output, so both outcomes that pretty output colours are
  // reported in each format.
  for (OutputFormat format : {OutputFormat::Json, OutputFormat::Junit}) {
    RunSettings settings = settings_for(format);
    settings.colour = ColourSetting::Always;
    StringOutput output(true);
    report = report_for(settings, output, true);
    RunDriver run(*report, 4);
    run.start(2);
    run.result(kSweep, passed());
    run.result(kLookup, failed(), "out\n");
    run.end();
    EXPECT_EQ(output.text.find('\x1b'), std::string::npos) << output.text;
  }
}

}  // namespace
}  // namespace case_runner
