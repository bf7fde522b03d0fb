/*
 * Tests how ReadError::display renders a failure. A plain error shows only its I/O text, while an
 * error carrying frames is drawn between two bars as a numbered backtrace. Frames are added with
 * with_frame, innermost first, and each prints its message and then its source label and line.
 */
#include "wrenfallow/dat/io/read_error.hpp"
#include "io/io_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace wrenfallow::dat {
namespace {

// The exact bar lines the display puts above and below a backtrace; in the expected strings each
// has a blank line before and after it.
const std::string kTopBar = " ╺━━━━━━━━━━━━━━━━━━━━┅ Backtrace ┅━━━━━━━━━━━━━━━━━━━━╸\n";
const std::string kBottomBar = " ╺━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━╸\n";

TEST(ReadErrorDisplay, PlainFailureIsTheIoText) {
  EXPECT_EQ(ReadError::plain(IoError::unexpected_eof()).display(), "failed to fill whole buffer");
  // A system error reads as the system's text for the errno followed by its number, here EIO as 5.
  EXPECT_EQ(ReadError::plain(IoError::from_errno(EIO)).display(), "Input/output error (os error 5)");
}

TEST(ReadErrorDisplay, OneFrameNamesTheFailureAndTheField) {
  // Frame 0 puts the I/O message and the first frame's message together inside one outer pair of
  // bold escapes. The frame message is indented on its own line, followed by an at line giving
  // label:line.
  const ReadError error = ReadError::plain(IoError::with_message(IoErrorKind::UnexpectedEof, "not enough bytes in reader"))
                              .with_frame({"While parsing field 'version_string' in DatHeader",
                                           "crates/wrenfallow-dat/src/lib", 192});
  EXPECT_EQ(error.display(),
            "\n" + kTopBar + "\n" +
                " 0: \x1b[1m\x1b[1mError: not enough bytes in reader\x1b[22m\n"
                "           \x1b[1mWhile parsing field 'version_string' in DatHeader\x1b[22m\x1b[22m\n"
                "     at crates/wrenfallow-dat/src/lib:192\n" +
                "\n" + kBottomBar + "\n");
}

// Each with_frame call wraps the error further out. The first frame added is numbered 0 and the
// last added gets the highest number, and only frame 0 carries the Error: line.
TEST(ReadErrorDisplay, OuterFramesAreNumberedInChainOrder) {
  const ReadError error = ReadError::plain(IoError::from_errno(EIO))
                              .with_frame({"While parsing field 'inner' in Leaf", "src/leaf", 7})
                              .with_frame({"While parsing field 'leaf' in Middle", "src/middle", 80})
                              .with_frame({"While parsing field 'middle' in Outer", "src/outer", 901});
  EXPECT_EQ(error.display(),
            "\n" + kTopBar + "\n" +
                " 0: \x1b[1m\x1b[1mError: Input/output error (os error 5)\x1b[22m\n"
                "           \x1b[1mWhile parsing field 'inner' in Leaf\x1b[22m\x1b[22m\n"
                "     at src/leaf:7\n"
                " 1: \x1b[1mWhile parsing field 'leaf' in Middle\x1b[22m\n"
                "     at src/middle:80\n"
                " 2: \x1b[1mWhile parsing field 'middle' in Outer\x1b[22m\n"
                "     at src/outer:901\n" +
                "\n" + kBottomBar + "\n");
}

}  // namespace
}  // namespace wrenfallow::dat
