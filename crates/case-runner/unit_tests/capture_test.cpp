// Capture: what a case prints reaches its own buffer, in order, from the
// case's thread and the threads it starts, and never another case's buffer.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <thread>

#include "case_fixtures.hpp"
#include "case_runner/output.hpp"
#include "execution/capture.hpp"
#include "recording_report.hpp"
#include "report_test_support.hpp"
#include "run_session.hpp"

namespace case_runner {
namespace {

// Each call makes a fresh context with its own buffer, so no two tests or cases share captured
// text.
std::shared_ptr<detail::CaseContext> capturing_context() {
  auto context = std::make_shared<detail::CaseContext>();
  context->capture = std::make_shared<detail::CaptureBuffer>();
  return context;
}

TEST(Capture, BothStreamsGoToTheBufferInOrder) {
  const auto context = capturing_context();
  {
    // While the scope lives, print, eprintln and the explicit stdout/stderr variants all append to
    // this one buffer in call order; the ln forms add the newline.
    detail::CaseContextScope scope(context);
    print("a");
    eprintln("b {}", 1);
    print_stdout("c");
    print_stderr("d");
    println("{}-{}", "e", 2);
  }
  // The second take is empty because taking drains the buffer.
  EXPECT_EQ(context->capture->take(), "ab 1\ncde-2\n");
  EXPECT_EQ(context->capture->take(), "");
}

TEST(Capture, ThreadsStartedByTheCaseInheritItsBuffer) {
  const auto context = capturing_context();
  {
    detail::CaseContextScope scope(context);
    print("case\n");
    // Joining before the next print fixes the expected order. The helpers open no scope of their
    // own yet still write to the case's buffer.
    spawn_capturing_thread([] { print("helper one\n"); }).join();
    spawn_capturing_thread([] {
      eprintln("helper two");
      // A thread started from a spawned thread inherits too, so capture passes down more than one
      // level.
      spawn_capturing_thread([] { print("grandchild\n"); }).join();
    }).join();
  }
  EXPECT_EQ(context->capture->take(), "case\nhelper one\nhelper two\ngrandchild\n");
  EXPECT_FALSE(context->helper_thread_failed.load());
}

TEST(Capture, NestedScopesRestoreTheOuterBuffer) {
  const auto outer = capturing_context();
  const auto inner = capturing_context();
  {
    detail::CaseContextScope outer_scope(outer);
    print("1");
    {
      detail::CaseContextScope inner_scope(inner);
      print("2");
    }
    print("3");
  }
  EXPECT_EQ(outer->capture->take(), "13");
  EXPECT_EQ(inner->capture->take(), "2");
  // Leaving the outer scope restores the state from before it, which here is no buffer at all.
  EXPECT_EQ(detail::current_capture_buffer(), nullptr);
}

TEST(Capture, StopCapturingLeavesTheContextButNotTheBuffer) {
  const auto context = capturing_context();
  std::thread([&] {
    detail::CaseContextScope scope(context);
    EXPECT_EQ(detail::current_capture_buffer(), context->capture.get());
    // Capture stops for this thread only; the context and its buffer stay alive, owned by context.
    detail::stop_capturing_on_this_thread();
    EXPECT_EQ(detail::current_capture_buffer(), nullptr);
  }).join();
}

// ---- Through the scheduler --------------------------------------------------

template <char Letter>
void prints_its_letter() {
  for (int i = 0; i < 300; ++i) {
    print_stdout(std::string(1, Letter));
    // Yielding every 50 letters lets the four cases interleave, so a shared buffer would show
    // mixed letters.
    if (i % 50 == 0) std::this_thread::yield();
  }
}

TEST(Capture, CasesRunningAtOnceNeverShareABuffer) {
  (void)detail::claim_backtrace_note();
  const CaseDescriptor registry[] = {testing::test_case("a", prints_its_letter<'a'>),
                                     testing::test_case("b", prints_its_letter<'b'>),
                                     testing::test_case("c", prints_its_letter<'c'>),
                                     testing::test_case("d", prints_its_letter<'d'>)};
  report_testing::StringOutput out;
  report_testing::StringOutput err;
  testing::Recording rec;
  const detail::SessionIo io{out, err, testing::recording_factory(rec)};
  RunSettings settings;
  // Four threads for four cases, so all of them can run at once.
  settings.test_threads = 4;
  const MapEnvironment env;
  EXPECT_EQ(detail::run_session(settings, registry, env, io).status, 0);
  ASSERT_EQ(rec.results.size(), 4u);
  for (const testing::RecordedResult& r : rec.results) {
    // Each case must capture exactly 300 copies of its own letter; any other letter would mean a
    // buffer was shared.
    EXPECT_EQ(r.result.captured_output, std::string(300, r.name[0])) << r.name;
  }
}

}  // namespace
}  // namespace case_runner
