#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <expected>
#include <functional>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "wrenfallow/dat/writer/archive.hpp"

namespace wrenfallow::dat::bench {

// An archive written to the temporary directory for the benchmarks of one
// program, removed when the program ends.
struct BenchArchive {
  std::filesystem::path path;
  std::uint64_t length = 0;
};

class BenchArchives {
 public:
  BenchArchives() = default;
  BenchArchives(const BenchArchives&) = delete;
  BenchArchives& operator=(const BenchArchives&) = delete;
  ~BenchArchives() {
    for (const auto& [key, archive] : archives_) std::filesystem::remove(archive.path);
  }

  // The archive named `key`, built by `build` and written out the first time
  // it is asked for. Aborts the program when building or writing fails: a
  // benchmark without its data has nothing to measure.
  const BenchArchive& get(const std::string& key,
                          const std::function<std::expected<writer::ArchiveImage, writer::WriteError>()>& build) {
    auto found = archives_.find(key);
    if (found != archives_.end()) return found->second;
    const auto image = build();
    if (!image) std::abort();
    BenchArchive archive;
    archive.path = std::filesystem::temp_directory_path() /
                   ("wrenfallow-dat-bench-" + std::to_string(::getpid()) + "-" + key + ".dat");
    if (!image->write_to(archive.path)) std::abort();
    archive.length = image->bytes.size();
    return archives_.emplace(key, archive).first->second;
  }

 private:
  std::map<std::string, BenchArchive> archives_;
};

inline BenchArchives& bench_archives() {
  static BenchArchives archives;
  return archives;
}

// Reads the whole file in 1 MiB reads; the baseline that opening an archive
// is compared with. Returns a byte sum so the reads cannot be optimised away.
inline std::uint64_t read_sequentially(const std::filesystem::path& path) {
  static std::vector<char> buffer(1 << 20);
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) std::abort();
  std::uint64_t sum = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got <= 0) break;
    sum += static_cast<unsigned char>(buffer[static_cast<std::size_t>(got) - 1]);
  }
  ::close(fd);
  return sum;
}

}  // namespace wrenfallow::dat::bench
