/*
 * Checks debug_quote's escaping case by case, and the display and debug text of one error from
 * each factory.
 */
#include "wrenfallow/io/io_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>

namespace wrenfallow::io {
namespace {

TEST(DebugQuote, EscapesQuotesBackslashesAndControlCharacters) {
  const struct {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"", R"("")"},
      {"plain text", R"("plain text")"},
      {R"(say "hi" \ there)", R"("say \"hi\" \\ there")"},
      {"\n\r\t", R"("\n\r\t")"},
      {std::string("a\0b", 3), R"("a\0b")"},
      {"\x01", R"("\u{1}")"},
      {"\x1b[0m", R"("\u{1b}[0m")"},
      {"\x1f\x7f", R"("\u{1f}\u{7f}")"},
      {"caf\xC3\xA9 \xFF", "\"caf\xC3\xA9 \xFF\""},  // bytes from 0x80 up pass unchanged
  };
  // The trace shows the expected text, so a failure points to its row of the table.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quoted);
    EXPECT_EQ(debug_quote(c.text), c.quoted);
  }
}

TEST(IoErrorText, SystemAndLibraryErrorsInBothForms) {
  const IoError missing = IoError::from_errno(ENOENT);
  // Expects the description and the code 2 that the system gives for ENOENT.
  EXPECT_EQ(missing.display(), "No such file or directory (os error 2)");
  EXPECT_EQ(missing.debug(), R"(Os { code: 2, kind: NotFound, message: "No such file or directory" })");

  const IoError eof = IoError::unexpected_eof();
  EXPECT_EQ(eof.display(), "failed to fill whole buffer");
  EXPECT_EQ(eof.debug(), R"(Error { kind: UnexpectedEof, message: "failed to fill whole buffer" })");

  // A library error of kind Other reads "Uncategorized" in debug, while display leaves the quotes
  // and the control byte raw.
  const IoError odd = IoError::with_message(IoErrorKind::Other, "bad \"name\"\x01");
  EXPECT_EQ(odd.display(), "bad \"name\"\x01");
  EXPECT_EQ(odd.debug(), R"(Error { kind: Uncategorized, message: "bad \"name\"\u{1}" })");
}

}  // namespace
}  // namespace wrenfallow::io
