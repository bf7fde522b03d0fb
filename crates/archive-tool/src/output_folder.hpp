#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace archive_tool {

// What became of one file written into an OutputFolder.
enum class PlaceOutcome : std::uint8_t {
  Written,      // the file is in place, complete
  LeftExisting  // a file of that name existed and replacing was not asked for
};

// A folder that receives whole files only: a file appears under its final
// name complete or not at all, even if the program is killed mid-write.
//
// On Linux each file is written as an unnamed file in the folder (O_TMPFILE)
// and linked under its name once complete, so a killed run leaves nothing
// behind. Where the file system cannot make unnamed files, it is written
// under a hidden temporary name ".<name>.partial-XXXXXX" and renamed into
// place; a run killed mid-write may leave such a temporary, recognisable by
// that pattern, but never a partial file under a final name. Replacing an
// existing file goes through a temporary name of the same pattern and an
// atomic rename. Move-only; closes its folder on destruction.
class OutputFolder {
 public:
  // Opens `path` as a folder, creating it and its parents if missing. Fails
  // with the system's reason.
  static std::expected<OutputFolder, std::string> open(const std::filesystem::path& path);

  OutputFolder(OutputFolder&& other) noexcept;
  OutputFolder& operator=(OutputFolder&& other) noexcept;
  OutputFolder(const OutputFolder&) = delete;
  OutputFolder& operator=(const OutputFolder&) = delete;
  ~OutputFolder();

  // Writes `bytes` as the file `name` (a plain file name, no separators).
  // Without `replace` an existing file is left as it is. Fails with the
  // system's reason; nothing is then left under `name`.
  std::expected<PlaceOutcome, std::string> write_file(std::string_view name, std::span<const std::uint8_t> bytes,
                                                      bool replace);

 private:
  explicit OutputFolder(int fd) noexcept : fd_(fd) {}

  std::expected<PlaceOutcome, std::string> write_unnamed(const std::string& name, std::span<const std::uint8_t> bytes,
                                                         bool replace);
  std::expected<PlaceOutcome, std::string> write_named(const std::string& name, std::span<const std::uint8_t> bytes,
                                                       bool replace);

  int fd_ = -1;
  bool unnamed_files_ = true;  // cleared once the file system refuses O_TMPFILE
};

}  // namespace archive_tool
