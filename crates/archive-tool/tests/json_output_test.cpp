// Machine output read back by a real JSON parser: every line of the JSON
// Lines outputs is one document, keys and value types as documented.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <sstream>
#include <string>
#include <vector>

#include "tool_run.hpp"

namespace tool_tests {
namespace {

using nlohmann::json;

// Parses each line of `text` (which must end with a line feed) on its own.
std::vector<json> parse_lines(const std::string& text) {
  // A line that does not parse is recorded as a failure and then skipped, so callers see a shorter
  // vector and their size assertions also fail.
  std::vector<json> lines;
  // Empty output is accepted; otherwise the last line must end with a line feed.
  EXPECT_TRUE(text.empty() || text.back() == '\n') << text;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(json::accept(line)) << line;
    if (json::accept(line)) lines.push_back(json::parse(line));
  }
  return lines;
}

std::vector<std::string> keys_of(const json& object) {
  std::vector<std::string> keys;
  for (const auto& [key, value] : object.items()) keys.push_back(key);
  return keys;
}

using JsonTest = ToolProgramTest;

TEST_F(JsonTest, InfoIsOneDocumentWithEveryHeaderField) {
  const test_harness::ProcessRun run = run_tool({"info", "{dir}/clean.dat", "--json"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::vector<json> lines = parse_lines(run.out);
  ASSERT_EQ(lines.size(), 1U);
  const json& info = lines[0];
  // "path" echoes the archive argument with {dir} expanded to the fixture folder.
  EXPECT_EQ(info["path"], (folder() / "clean.dat").string());
  EXPECT_EQ(info["kind"], "Portal");
  EXPECT_EQ(info["file_length"], 11264);
  EXPECT_EQ(info["entries"], 6);
  EXPECT_EQ(info["compressed_entries"], 2);
  // 3370 is the sum of stored sizes: 5 + 3000 + 260 (the texture stored compressed, per the raw
  // extract) + 0 + 52 + 53 for the compressed record.
  EXPECT_EQ(info["stored_bytes"], 3370);
  EXPECT_EQ(info["types"], json::parse(R"({"Model":1,"Texture":2,"Table":1,"DualDataIDMapper":2})"));
  const std::vector<std::string> fields{"magic",         "block_size",     "file_size",      "dataset",
                                        "subset",        "free_head",      "free_tail",      "free_count",
                                        "root_offset",   "new_lru",        "old_lru",        "use_lru",
                                        "master_map_id", "engine_version", "game_version",   "version_string",
                                        "version_minor"};
  std::vector<std::string> sorted_fields = fields;
  // keys_of returns keys in the parsed object's iteration order, so the expected list is sorted to
  // match.
  std::ranges::sort(sorted_fields);
  EXPECT_EQ(keys_of(info["header"]), sorted_fields);  // nlohmann::json sorts keys
  EXPECT_EQ(info["header"]["magic"], 0x5442);
  EXPECT_EQ(info["header"]["root_offset"], 9216);
  EXPECT_EQ(info["header"]["engine_version"], 22);
  // The header's 16 version bytes are written as 32 lower-case hex digits, with the unset bytes as
  // zeros, not as text.
  EXPECT_EQ(info["header"]["version_string"], "746f6f6c207465737400000000000000");
}

TEST_F(JsonTest, ListIsOneObjectPerEntryAscending) {
  const test_harness::ProcessRun run = run_tool({"ls", "{dir}/clean.dat", "--json"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::vector<json> lines = parse_lines(run.out);
  ASSERT_EQ(lines.size(), 6U);
  // Lines must come in ascending id order.
  const std::vector<std::uint32_t> ids{0x01000001, 0x06000001, 0x06000002, 0x0E000001, 0x27000001, 0x27000002};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(lines[i]["id"], ids[i]);
    // Numeric fields must parse as unsigned integers, not floats, negatives or strings.
    for (const char* key : {"offset", "size", "flags", "timestamp", "version"}) {
      EXPECT_TRUE(lines[i][key].is_number_unsigned()) << key;
    }
    EXPECT_TRUE(lines[i]["type"].is_string());
    EXPECT_TRUE(lines[i]["compressed"].is_boolean());
  }
  // The whole first object is compared, so an extra or missing key fails; 16777217 is 0x01000001.
  EXPECT_EQ(lines[0], json::parse(R"({"id":16777217,"type":"Model","offset":1024,"size":5,"compressed":false,
                                      "flags":0,"timestamp":1700000000,"version":3})"));
  // The last entry, 0x27000002, is the one stored compressed, and its flags read 1.
  EXPECT_EQ(lines[5]["compressed"], true);
  EXPECT_EQ(lines[5]["flags"], 1);
}

TEST_F(JsonTest, CheckGivesOneLinePerProblemThenTheSummary) {
  const test_harness::ProcessRun run = run_tool({"check", "{dir}/faults.dat", "--json"});
  EXPECT_EQ(run.exit_status, 1);
  const std::vector<json> lines = parse_lines(run.out);
  // Eight problem lines, one per fault in faults.dat's list, then one summary line.
  ASSERT_EQ(lines.size(), 9U);
  // This is the order the tool writes problems in: read, then decompress, then record, then
  // cross-links, with 0x06000006 before 0x06000002.
  const std::vector<std::pair<std::string, std::uint32_t>> expected{
      {"read", 0x06000003},   {"decompress", 0x06000004},   {"decompress", 0x06000005},
      {"record", 0x27000001}, {"record", 0x27000002},       {"record", 0x27000003},
      {"cross-linked", 0x06000006}, {"cross-linked", 0x06000002}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // Each problem line has exactly these three keys, listed in nlohmann::json's sorted order.
    EXPECT_EQ(keys_of(lines[i]), (std::vector<std::string>{"detail", "id", "problem"}));
    EXPECT_EQ(lines[i]["problem"], expected[i].first);
    EXPECT_EQ(lines[i]["id"], expected[i].second);
    EXPECT_TRUE(lines[i]["detail"].is_string());
  }
  EXPECT_EQ(lines[0]["detail"], "IO error: failed to fill whole buffer");
  // The summary's 9 entries are all of the faults leaf, and its 8 problems match the lines above.
  EXPECT_EQ(lines.back(), json::parse(R"({"entries":9,"blocks":10,"stored_bytes":2885,"problems":8})"));
}

TEST_F(JsonTest, CheckReportsAnUnreadableDirectoryWithANullId) {
  // Two archives whose directory cannot be read: one loops back to its root, and one is cut inside
  // the header.
  const std::pair<const char*, const char*> cases[] = {
      {"{dir}/loop.dat", "Corruption detected: directory node at offset 1024 is its own ancestor: the directory loops"},
      // The escape sequences and line feeds of the library's text survive.
      {"{dir}/cut-in-header.dat", "\x1b[1mWhile parsing field 'file_size' in DatHeader\x1b[22m\x1b[22m\n"},
  };
  for (const auto& [archive, detail] : cases) {
    const test_harness::ProcessRun run = run_tool({"check", archive, "--json"});
    EXPECT_EQ(run.exit_status, 1);
    const std::vector<json> lines = parse_lines(run.out);
    ASSERT_EQ(lines.size(), 2U) << archive;
    EXPECT_EQ(lines[0]["problem"], "directory");
    // The id is null because the problem belongs to the directory, not to any entry.
    EXPECT_TRUE(lines[0]["id"].is_null());
    // A substring match is used, since the detail may carry more text around the expected part.
    EXPECT_NE(lines[0]["detail"].get<std::string>().find(detail), std::string::npos) << lines[0]["detail"];
    // With no readable directory the summary counts no entries or blocks and a single problem.
    EXPECT_EQ(lines[1], json::parse(R"({"entries":0,"blocks":0,"stored_bytes":0,"problems":1})"));
  }
}

TEST_F(JsonTest, RecordsKeepNumericKeyOrderAndText) {
  // ddm writes all records as one JSON array on a single line.
  const test_harness::ProcessRun run = run_tool({"ddm", "{dir}/clean.dat"});
  ASSERT_EQ(run.exit_status, 0) << run.err;
  const std::vector<json> lines = parse_lines(run.out);
  ASSERT_EQ(lines.size(), 1U);
  ASSERT_TRUE(lines[0].is_array());
  ASSERT_EQ(lines[0].size(), 2U);
  // An order-keeping parse shows the order the program wrote.
  const auto ordered = nlohmann::ordered_json::parse(run.out);
  const auto& first = ordered[0];
  std::vector<std::string> fields;
  for (const auto& [key, value] : first.items()) fields.push_back(key);
  EXPECT_EQ(fields, (std::vector<std::string>{"id", "client_id_numbering_type", "client_enum_to_id",
                                              "client_name_numbering_type", "client_enum_to_name",
                                              "server_id_numbering_type", "server_enum_to_id",
                                              "server_name_numbering_type", "server_enum_to_name"}));
  std::vector<std::string> keys;
  for (const auto& [key, value] : first["client_enum_to_id"].items()) keys.push_back(key);
  // "2" before "10" shows numeric key order; a text sort would put "10" first.
  EXPECT_EQ(keys, (std::vector<std::string>{"2", "10"}));
  EXPECT_EQ(first["id"], 0x27000001);
  EXPECT_EQ(first["client_enum_to_name"]["10"], "Ten");
  EXPECT_EQ(first["server_enum_to_name"]["1"], "\xC3\xA9t\xC3\xA9");  // windows-1252 E9 is U+00E9
  EXPECT_EQ(ordered[1]["id"], 0x27000002);
}

}  // namespace
}  // namespace tool_tests
