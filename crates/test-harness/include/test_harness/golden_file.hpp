#pragma once

// Goldens: expected outputs kept as files beside the tests, with named
// placeholders ("@NAME@") for the values that are computed when the test runs.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace test_harness {

// The whole content of `path`, or nothing when it cannot be read.
std::optional<std::string> read_text_file(const std::filesystem::path& path);

using Placeholder = std::pair<std::string, std::string>;  // name without the @s, value

// `text` with every "@NAME@" of `placeholders` replaced by its value.
std::string fill_placeholders(std::string text, const std::vector<Placeholder>& placeholders);

}  // namespace test_harness
