#pragma once

#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

namespace wrenfallow::dat::test_support {

// A file in the system's temporary directory holding given bytes, removed
// when this object goes away. Names are unique per process and object, so
// tests may run in parallel.
class TempFile {
 public:
  explicit TempFile(std::span<const std::uint8_t> bytes) : path_(unique_path()) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): char may alias any byte
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  const std::filesystem::path& path() const { return path_; }

 private:
  static std::filesystem::path unique_path() {
    static std::atomic<unsigned> counter{0};
    return std::filesystem::temp_directory_path() /
           ("wrenfallow-dat-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".dat");
  }

  std::filesystem::path path_;
};

}  // namespace wrenfallow::dat::test_support
