/*
 * Loads golden-file text and fills its @name@ placeholders, one placeholder after another in list
 * order, each value inserted as written.
 */
#include "test_harness/golden_file.hpp"

#include <fstream>
#include <iterator>

namespace test_harness {

std::optional<std::string> read_text_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  if (in.bad()) return std::nullopt;
  return text;
}

std::string fill_placeholders(std::string text, const std::vector<Placeholder>& placeholders) {
  for (const auto& [name, value] : placeholders) {
    const std::string token = "@" + name + "@";
    // The search resumes after the inserted value, so a value that holds the token is not filled
    // again: "@A@" with A = "x@A@" gives "x@A@".
    for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token, at + value.size())) {
      text.replace(at, token.size(), value);
    }
  }
  return text;
}

}  // namespace test_harness
