/*
 * Checks DatError's two renderings for each variant built here: display, the user text, and debug,
 * a structured form with quoted and escaped strings. The cases include a ReadError carrying a
 * parse frame and paths that are not valid UTF-8. Further tests check that IoError and ReadError
 * convert into DatError unchanged and that the payload's variant indices stay fixed.
 */
#include "wrenfallow/dat/error.hpp"
#include "io/io_error.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

namespace wrenfallow::dat {
namespace {

// The record-reader failure of a header that ends inside its first field.
ReadError header_magic_failure() {
  // The frame carries a message, a source path and a line number, which the backtrace prints as
  // "at path:line".
  return ReadError::plain(IoError::unexpected_eof())
      .with_frame({"While parsing field 'magic' in DatHeader", "crates/wrenfallow-dat/src/lib", 176});
}

// Its rendering, spelled out: bold on is ESC "[1m", bold off ESC "[22m".
const std::string kMagicBacktrace =
    "\n"
    " ╺━━━━━━━━━━━━━━━━━━━━┅ Backtrace ┅━━━━━━━━━━━━━━━━━━━━╸\n"
    "\n"
    " 0: \x1b[1m\x1b[1mError: failed to fill whole buffer\x1b[22m\n"
    "           \x1b[1mWhile parsing field 'magic' in DatHeader\x1b[22m\x1b[22m\n"
    "     at crates/wrenfallow-dat/src/lib:176\n"
    "\n"
    " ╺━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━━╸\n"
    "\n";

// One variant instance with the exact display and debug strings it must produce; name labels the
// case in failure output.
struct RenderCase {
  const char* name;
  DatError error;
  std::string display;
  std::string debug;
};

// Display prints file ids as eight uppercase hex digits with leading zeros, and debug prints them
// as decimal: 0x0E000001 shows as 0E000001 and 234881025, and 0x42 as 00000042 and 66. Debug
// escapes quotes, newlines, tabs and backslashes inside strings, which display leaves raw. A path
// error appends the IO error's own text after the path.
std::vector<RenderCase> render_cases() {
  return {
      {"io_from_errno", DatError(IoError::from_errno(ENOENT)),
       "IO error: No such file or directory (os error 2)",
       "Io(Os { code: 2, kind: NotFound, message: \"No such file or directory\" })"},
      {"io_end_of_input", DatError(IoError::unexpected_eof()), "IO error: failed to fill whole buffer",
       "Io(Error { kind: UnexpectedEof, message: \"failed to fill whole buffer\" })"},
      {"bin_read_plain", DatError(ReadError::plain(IoError::unexpected_eof())),
       "Binary read error: failed to fill whole buffer", "BinRead(failed to fill whole buffer)"},
      {"bin_read_framed", DatError(header_magic_failure()), "Binary read error: " + kMagicBacktrace,
       "BinRead(" + kMagicBacktrace + ")"},
      {"not_found", DatError::not_found(0x0E000001), "File ID 0E000001 not found in provider",
       "NotFound(234881025)"},
      {"not_found_keeps_leading_zeros", DatError::not_found(0x42), "File ID 00000042 not found in provider",
       "NotFound(66)"},
      {"not_found_top_of_range", DatError::not_found(0xFFFFFFFF), "File ID FFFFFFFF not found in provider",
       "NotFound(4294967295)"},
      {"duplicate_id", DatError(DatError::DuplicateId{0x0500ABCD}), "Duplicate File ID 0500ABCD detected",
       "DuplicateId(83930061)"},
      {"duplicate_namespaced_id", DatError(DatError::DuplicateNamespacedId{"portal", 0x1234}),
       "Duplicate namespaced file portal:00001234 detected",
       "DuplicateNamespacedId { namespace: \"portal\", file_id: 4660 }"},
      {"invalid_magic", DatError(DatError::InvalidMagic{"say \"dat\"\n"}),
       "Invalid magic for format: say \"dat\"\n", R"(InvalidMagic("say \"dat\"\n"))"},
      {"unsupported_version", DatError(DatError::UnsupportedVersion{7}), "Unsupported version: 7",
       "UnsupportedVersion(7)"},
      {"invalid_namespace", DatError(DatError::InvalidNamespace{"cell\\x"}), "Invalid namespace: cell\\x",
       R"(InvalidNamespace("cell\\x"))"},
      {"corruption", DatError::corruption("node\tloops"), "Corruption detected: node\tloops",
       R"(Corruption("node\tloops"))"},
      {"decompression_failed", DatError(DatError::DecompressionFailed{0x0600000F}),
       "Failed to recover compressed file 0600000F", "DecompressionFailed(100663311)"},
      {"path_error", DatError::path_error("dats/portal.dat", IoError::from_errno(ENOENT)),
       "Failed to open file at dats/portal.dat: No such file or directory (os error 2)",
       "PathError { path: \"dats/portal.dat\", source: Os { code: 2, kind: NotFound, message: \"No such file "
       "or directory\" } }"},
      {"path_error_keeps_path_unnormalised", DatError::path_error("./a//b/../c.dat", IoError::from_errno(EACCES)),
       "Failed to open file at ./a//b/../c.dat: Permission denied (os error 13)",
       "PathError { path: \"./a//b/../c.dat\", source: Os { code: 13, kind: PermissionDenied, message: "
       "\"Permission denied\" } }"},
      {"other", DatError(DatError::Other{"anything"}), "Other error: anything", "Other(\"anything\")"},
  };
}

// SCOPED_TRACE tags each failure with its case name, since all cases share one loop.
TEST(DatErrorRendering, EveryVariantHasItsDisplayAndDebugText) {
  for (const RenderCase& c : render_cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.error.display(), c.display);
    EXPECT_EQ(c.error.debug(), c.debug);
  }
}

// A path's bytes need not be UTF-8: its display shows one replacement
// character per maximal ill-formed subsequence, its debug text each such byte
// as \xNN, and well-formed text (ASCII or not) stays as it is.
TEST(DatErrorRendering, PathsThatAreNotUtf8) {
  struct Case {
    const char* name;
    std::string path;
    std::string display_path;
    std::string debug_path;
  };
  const std::vector<Case> cases = {
      {"lone_byte", "a\xFF" "b", "a\uFFFD" "b", R"("a\xFFb")"},
      {"well_formed_non_ascii", "caf\xC3\xA9", "caf\xC3\xA9", "\"caf\xC3\xA9\""},
      {"truncated_four_byte_sequence", "\xF0\x90\x80", "\uFFFD", R"("\xF0\x90\x80")"},
      {"overlong_lead_then_continuation", "\xE0\x80", "\uFFFD\uFFFD", R"("\xE0\x80")"},
      {"encoded_surrogate", "\xED\xA0\x80", "\uFFFD\uFFFD\uFFFD", R"("\xED\xA0\x80")"},
      {"sequence_cut_by_ascii", "\xE2\x82" "x", "\uFFFD" "x", R"("\xE2\x82x")"},
      {"quote_and_control", "q\"\x01", "q\"\x01", R"("q\"\u{1}")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case shares the same source error, so only the path part of the text varies.
    const DatError error = DatError::path_error(c.path, IoError::unexpected_eof());
    EXPECT_EQ(error.display(), "Failed to open file at " + c.display_path + ": failed to fill whole buffer");
    EXPECT_EQ(error.debug(), "PathError { path: " + c.debug_path +
                                 ", source: Error { kind: UnexpectedEof, message: \"failed to fill whole "
                                 "buffer\" } }");
  }
}

// Copy-initialisation uses the implicit conversions, and the stored error must compare equal to
// its source, the ReadError's frame included.
TEST(DatErrorConversions, CarryTheirErrorUnchanged) {
  const IoError io = IoError::from_errno(EIO);
  const DatError from_io = io;
  ASSERT_TRUE(from_io.is<DatError::Io>());
  EXPECT_EQ(from_io.get_if<DatError::Io>()->error, io);

  const ReadError read = header_magic_failure();
  const DatError from_read = read;
  ASSERT_TRUE(from_read.is<DatError::BinRead>());
  EXPECT_EQ(from_read.get_if<DatError::BinRead>()->error, read);
  // get_if for an alternative that is not held yields nullptr.
  EXPECT_EQ(from_read.get_if<DatError::Io>(), nullptr);
}

// Pins the payload indices of the alternatives checked here: Io 0, BinRead 1, NotFound 2,
// Corruption 8, PathError 10, Other 11. Reordering the alternatives would change them.
TEST(DatErrorConversions, VariantsKeepTheirOrder) {
  EXPECT_EQ(DatError(IoError::unexpected_eof()).payload().index(), 0U);
  EXPECT_EQ(DatError(header_magic_failure()).payload().index(), 1U);
  EXPECT_EQ(DatError::not_found(1).payload().index(), 2U);
  EXPECT_EQ(DatError::corruption("x").payload().index(), 8U);
  EXPECT_EQ(DatError::path_error("p", IoError::unexpected_eof()).payload().index(), 10U);
  EXPECT_EQ(DatError(DatError::Other{"x"}).payload().index(), 11U);
}

}  // namespace
}  // namespace wrenfallow::dat
