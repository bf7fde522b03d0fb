/*
 * Tests the assertion helpers: the exact text equality_failure_text builds, how debug_form prints
 * values, and what assert_eq, assert_true and fail do when run. Each run-time test installs a
 * CapturedThread so the report written to standard error lands in a buffer the test can read, and
 * compares it with report_on_main. A failed check throws CaseFailure carrying the message. A
 * passing check writes nothing and never calls a message-building lambda.
 */
#include "case_runner/assert.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "execution/capture.hpp"
#include "execution/failure_report.hpp"

namespace case_runner {

// A user enum with its own debug_name, so debug_form can print it by name, bare or inside an
// optional.
enum class Colour { Red, Green };
// NOLINTNEXTLINE(misc-use-anonymous-namespace): found by argument-dependent lookup, which skips those
static std::string_view debug_name(Colour c) { return c == Colour::Red ? "Red" : "Green"; }

namespace {

// Captures what the calling thread writes to its standard error while alive;
// the backtrace note is claimed first so reports have a fixed form.
class CapturedThread {
 public:
  // context_ is declared before scope_, so it already exists (empty) when scope_'s initializer
  // calls make_context to fill it. It is also destroyed after scope_, so the scope ends before the
  // context is released.
  CapturedThread() : scope_(make_context()) { (void)detail::claim_backtrace_note(); }
  // take hands back the captured text and empties the buffer, so a later call sees only newer
  // output.
  std::string text() { return context_->capture->take(); }

 private:
  std::shared_ptr<detail::CaseContext> make_context() {
    context_ = std::make_shared<detail::CaseContext>();
    context_->capture = std::make_shared<detail::CaptureBuffer>();
    return context_;
  }
  std::shared_ptr<detail::CaseContext> context_;
  detail::CaseContextScope scope_;
};

// The expected report: a blank line, the thread named 'main' with its gettid id, the check's
// file:line:column, then the message and a newline.
std::string report_on_main(std::string_view message, const std::source_location& where) {
  return fmt::format("\nthread 'main' ({}) panicked at {}:{}:{}:\n{}\n", gettid(), where.file_name(),
                     where.line(), where.column(), message);
}

TEST(EqualityFailureText, ExactForms) {
  struct Row {
    std::string_view left, right;
    std::optional<std::string_view> message;
    std::string_view text;
  };
  // Message forms: with none there is no colon; an empty message still adds ": "; a multi-line
  // message goes in verbatim before the left/right lines.
  const Row rows[] = {
      {"1", "2", std::nullopt, "assertion `left == right` failed\n  left: 1\n right: 2"},
      {"1", "2", "ids differ", "assertion `left == right` failed: ids differ\n  left: 1\n right: 2"},
      {"None", "Some(\"a\")", "", "assertion `left == right` failed: \n  left: None\n right: Some(\"a\")"},
      {"\"x\"", "\"y\"", "line1\nline2",
       "assertion `left == right` failed: line1\nline2\n  left: \"x\"\n right: \"y\""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(detail::equality_failure_text(row.left, row.right, row.message), row.text);
  }
}

TEST(DebugForm, ValuesPrintAsChecksShowThem) {
  EXPECT_EQ(debug_form(42), "42");
  EXPECT_EQ(debug_form(-7), "-7");
  EXPECT_EQ(debug_form(std::uint32_t{4294967295u}), "4294967295");
  EXPECT_EQ(debug_form(std::uint64_t{18446744073709551615u}), "18446744073709551615");
  EXPECT_EQ(debug_form(true), "true");
  EXPECT_EQ(debug_form(false), "false");
  EXPECT_EQ(debug_form(std::string("plain")), "\"plain\"");
  // Quote, backslash, newline and tab are escaped inside the quotes; well-formed multi-byte UTF-8
  // passes through unescaped.
  EXPECT_EQ(debug_form(std::string_view("say \"hi\"\\\n\t")), "\"say \\\"hi\\\"\\\\\\n\\t\"");
  EXPECT_EQ(debug_form("caf\xC3\xA9"), "\"caf\xC3\xA9\"");
  // An optional prints as None, or as Some(...) around the inner value's own form, so strings stay
  // quoted inside.
  EXPECT_EQ(debug_form(std::optional<std::string>()), "None");
  EXPECT_EQ(debug_form(std::optional<std::string>("x")), "Some(\"x\")");
  EXPECT_EQ(debug_form(std::optional<int>(3)), "Some(3)");
  EXPECT_EQ(debug_form(Colour::Green), "Green");
  EXPECT_EQ(debug_form(std::optional<Colour>(Colour::Red)), "Some(Red)");
}

TEST(AssertEq, PassingCheckWritesNothingAndBuildsNoMessage) {
  CapturedThread thread;
  int built = 0;
  assert_eq(3, 3);
  assert_eq(std::string("a"), std::string_view("a"), "same");
  // Each builder bumps built when called; builders must run only on failure, so built stays 0 and
  // nothing is captured.
  assert_eq(1u, 1u, [&] {
    ++built;
    return std::string("never");
  });
  assert_true(true, [&] {
    ++built;
    return std::string("never");
  });
  EXPECT_EQ(built, 0);
  EXPECT_EQ(thread.text(), "");
}

TEST(AssertEq, FailureWritesItsReportThenStopsWithTheMessage) {
  CapturedThread thread;
  const auto where = std::source_location::current();
  try {
    assert_eq(std::uint32_t{0x10}, std::uint32_t{0x11}, "id of 0x00000010", where);
    FAIL() << "assert_eq returned";
  } catch (const CaseFailure& f) {
    // The operands 0x10 and 0x11 appear in decimal as 16 and 17, while the message text keeps its
    // own hex spelling unchanged.
    const std::string message = "assertion `left == right` failed: id of 0x00000010\n  left: 16\n right: 17";
    EXPECT_EQ(f.message, message);
    EXPECT_EQ(thread.text(), report_on_main(message, where));
  }
}

TEST(AssertEq, MessageBuiltLazilyOnFailure) {
  CapturedThread thread;
  const auto where = std::source_location::current();
  try {
    // The lambda runs only because the values differ; its result follows "failed: " in the
    // message.
    assert_eq(std::optional<std::string>(), std::optional<std::string>("b"),
              [] { return std::string("built ") + "late"; }, where);
    FAIL() << "assert_eq returned";
  } catch (const CaseFailure& f) {
    EXPECT_EQ(f.message, "assertion `left == right` failed: built late\n  left: None\n right: Some(\"b\")");
  }
  (void)thread.text();
}

TEST(AssertEq, WithoutMessage) {
  CapturedThread thread;
  try {
    assert_eq(Colour::Red, Colour::Green);
    FAIL() << "assert_eq returned";
  } catch (const CaseFailure& f) {
    EXPECT_EQ(f.message, "assertion `left == right` failed\n  left: Red\n right: Green");
  }
  (void)thread.text();
}

TEST(AssertTrue, MessageAlone) {
  CapturedThread thread;
  const auto where = std::source_location::current();
  try {
    assert_true(false, "cursor not at end of 0x0E000002", where);
    FAIL() << "assert_true returned";
  } catch (const CaseFailure& f) {
    // assert_true's message is the given text alone, with no left/right lines.
    EXPECT_EQ(f.message, "cursor not at end of 0x0E000002");
    EXPECT_EQ(thread.text(), report_on_main("cursor not at end of 0x0E000002", where));
  }
}

// Failure reports name the failed check's own line, in the path relative to
// the repository root, as recorded when the test was built.
TEST(Fail, DefaultLocationIsTheCallSite) {
  CapturedThread thread;
  int line = 0;
  try {
    // __LINE__ and the fail call share one line, so the recorded number is the line the report
    // must name.
    line = __LINE__; fail("here");  // NOLINT(clang-analyzer-deadcode.DeadStores): read after the catch
  } catch (const CaseFailure&) {  // NOLINT(bugprone-empty-catch): the report is what is checked
  }
  const std::string text = thread.text();
  // Only the prefix and the ending are compared, since the column between them depends on where
  // fail sits in the line.
  const std::string prefix = fmt::format(
      "\nthread 'main' ({}) panicked at crates/case-runner/unit_tests/assert_test.cpp:{}:", gettid(),
      line);
  EXPECT_TRUE(text.starts_with(prefix)) << text;
  EXPECT_TRUE(text.ends_with(":\nhere\n")) << text;
}

// A case's own catch of std::exception must not swallow a failed check.
TEST(Fail, NotCaughtAsStdException) {
  CapturedThread thread;
  bool caught_as_failure = false;
  try {
    // The inner handler for std::exception would catch CaseFailure if it derived from
    // std::exception. Reaching the outer handler shows it does not.
    try {
      fail("stop");
    } catch (const std::exception&) {
      ADD_FAILURE() << "caught as std::exception";
    }
  } catch (const CaseFailure&) {
    caught_as_failure = true;
  }
  EXPECT_TRUE(caught_as_failure);
  (void)thread.text();
}

}  // namespace
}  // namespace case_runner
