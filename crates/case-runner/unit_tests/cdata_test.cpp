// Captured output as one-line XML character data, and the characters XML
// cannot carry.
#include "reports/cdata.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reports/xml_text.hpp"

namespace case_runner {
namespace {

struct Conversion {
  std::string input;
  std::string expected;
};

TEST(Cdata, ReplacementChainInItsOrder) {
  const std::vector<Conversion> table = {
      {"", "<![CDATA[]]>"},
      {"plain text", "<![CDATA[plain text]]>"},
      {"a]]>b", "<![CDATA[a]]]]><![CDATA[>b]]>"},
      {"<?xml?>", "<![CDATA[<]]><![CDATA[?xml?>]]>"},
      {"one\ntwo", "<![CDATA[one]]>&#xA;<![CDATA[two]]>"},
      // Empty sections between line feeds are dropped; the wrapping comes
      // after that, so empty sections at either end stay.
      {"\n", "<![CDATA[]]>&#xA;<![CDATA[]]>"},
      {"a\n\nb\n", "<![CDATA[a]]>&#xA;&#xA;<![CDATA[b]]>&#xA;<![CDATA[]]>"},
      {"\n\n\n", "<![CDATA[]]>&#xA;&#xA;&#xA;<![CDATA[]]>"},
      {"]]>\n<?", "<![CDATA[]]]]><![CDATA[>]]>&#xA;<![CDATA[<]]><![CDATA[?]]>"},
      // A literal empty section in the output is split by the first step, so
      // the last step cannot remove it.
      {"<![CDATA[]]>", "<![CDATA[<![CDATA[]]]]><![CDATA[>]]>"},
      {"]]]>>", "<![CDATA[]]]]]><![CDATA[>>]]>"},
      {"& < > \" '", "<![CDATA[& < > \" ']]>"},
  };
  for (const Conversion& c : table) EXPECT_EQ(to_cdata(c.input), c.expected) << c.input;
}

TEST(XmlText, CharactersXmlForbidsBecomeReplacementCharacters) {
  const std::string fffd = "\xEF\xBF\xBD";
  const std::vector<Conversion> table = {
      {"tab\t lf\n cr\r", "tab\t lf\n cr\r"},
      {std::string("nul\0!", 5), "nul" + fffd + "!"},
      {"\x01\x08\x0B\x0C\x0E\x1B[31m\x1F", fffd + fffd + fffd + fffd + fffd + fffd + "[31m" + fffd},
      {"del\x7F stays", "del\x7F stays"},
      {"\xEF\xBF\xBE\xEF\xBF\xBF", fffd + fffd},
      {"\xEF\xBF\xBD kept", fffd + " kept"},
      {"bad \xC0\xAF utf-8", "bad " + fffd + fffd + " utf-8"},
      {"\xF0\x9F\x98\x80 \xEE\x80\x80", "\xF0\x9F\x98\x80 \xEE\x80\x80"},
  };
  for (const Conversion& c : table) EXPECT_EQ(xml_chars(c.input), c.expected) << c.input;
}

TEST(XmlText, AttributeValues) {
  const std::vector<Conversion> table = {
      {"integration", "integration"},
      {"a&b<c>d\"e'f", "a&amp;b&lt;c&gt;d&quot;e&apos;f"},
      {"line\nbreak\ttab\rcr", "line&#xA;break&#x9;tab&#xD;cr"},
      {"\x1B!", "\xEF\xBF\xBD!"},
  };
  for (const Conversion& c : table) EXPECT_EQ(xml_attribute(c.input), c.expected) << c.input;
}

}  // namespace
}  // namespace case_runner
