// Escaping of texts inside json strings.
#include "reports/json_escape.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace case_runner {
namespace {

// One input text and the exact text json_escape must return for it.
struct Escape {
  std::string input;
  std::string expected;
};

TEST(JsonEscape, EveryControlByteQuoteAndBackslash) {
  const std::vector<Escape> table = {
      {std::string(1, '\0'), "\\u0000"},
      {"\x01", "\\u0001"},
      {"\x02", "\\u0002"},
      {"\x03", "\\u0003"},
      {"\x04", "\\u0004"},
      {"\x05", "\\u0005"},
      {"\x06", "\\u0006"},
      {"\x07", "\\u0007"},
      {"\x08", "\\b"},
      {"\x09", "\\t"},
      {"\x0A", "\\n"},
      {"\x0B", "\\u000b"},
      {"\x0C", "\\f"},
      {"\x0D", "\\r"},
      {"\x0E", "\\u000e"},
      {"\x0F", "\\u000f"},
      {"\x10", "\\u0010"},
      {"\x11", "\\u0011"},
      {"\x12", "\\u0012"},
      {"\x13", "\\u0013"},
      {"\x14", "\\u0014"},
      {"\x15", "\\u0015"},
      {"\x16", "\\u0016"},
      {"\x17", "\\u0017"},
      {"\x18", "\\u0018"},
      {"\x19", "\\u0019"},
      {"\x1A", "\\u001a"},
      {"\x1B", "\\u001b"},
      {"\x1C", "\\u001c"},
      {"\x1D", "\\u001d"},
      {"\x1E", "\\u001e"},
      {"\x1F", "\\u001f"},
      {"\x7F", "\\u007f"},
      {"\"", "\\\""},
      {"\\", "\\\\"},
  };
  for (const Escape& e : table) {
    // On a failure, prints the input byte in hex, since most of these bytes cannot be shown as
    // they are.
    EXPECT_EQ(json_escape(e.input), e.expected)
        << "byte 0x" << std::hex << static_cast<int>(static_cast<unsigned char>(e.input[0]));
  }
}

// Bytes above 0x7F are copied without any UTF-8 check, so even 0x80 and 0xFF pass through
// unchanged.
TEST(JsonEscape, OtherBytesAreCopied) {
  const std::vector<Escape> table = {
      {"", ""},
      {" !#/~", " !#/~"},
      {"caf\xC3\xA9 \xE2\x9C\x93", "caf\xC3\xA9 \xE2\x9C\x93"},
      {"\x80\xFF", "\x80\xFF"},
      {"left \"a\\b\"\nright", R"(left \"a\\b\"\nright)"},
  };
  for (const Escape& e : table) EXPECT_EQ(json_escape(e.input), e.expected) << e.input;
}

}  // namespace
}  // namespace case_runner
