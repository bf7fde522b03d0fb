/*
 * Wraps text in CDATA, splitting sequences that would end a section early.
 */
#include "reports/cdata.hpp"

namespace case_runner {

namespace {

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t start = 0;
  // The search restarts after each replaced match, so inserted text is never rescanned.
  for (std::size_t hit = text.find(from); hit != std::string_view::npos;
       hit = text.find(from, start)) {
    out.append(text.substr(start, hit - start));
    out.append(to);
    start = hit + from.size();
  }
  out.append(text.substr(start));
  return out;
}

}  // namespace

std::string to_cdata(std::string_view text) {
  // Splits each "]]>" and "<?" across two sections, then moves newlines out as &#xA; between
  // sections, and removes empty sections formed between adjacent replacements; "a\nb" gives
  // <![CDATA[a]]>&#xA;<![CDATA[b]]>.
  std::string body = replace_all(text, "]]>", "]]]]><![CDATA[>");
  body = replace_all(body, "<?", "<]]><![CDATA[?");
  body = replace_all(body, "\n", "]]>&#xA;<![CDATA[");
  body = replace_all(body, "<![CDATA[]]>", "");
  return "<![CDATA[" + body + "]]>";
}

}  // namespace case_runner
