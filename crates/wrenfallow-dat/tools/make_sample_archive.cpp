// Writes a generated portal-like archive: by default the bundled sample that
// the build places beside the parity program; with options, larger archives
// for benchmarks.
//
//   make_sample_archive [--entries N] [--mapper-records N] [--mapper-bytes N]
//                       [--seed N] [--filler portal|shared]
//                       [--directory-only [--scatter-nodes]] OUTPUT
//
// --filler shared lists the filler entries in the directory but stores one
// shared block for all of them, so the file is little more than the records
// and the directory (the default, portal, gives each its own content).
// --directory-only writes an archive of --entries directory records and no
// content (block size 1024), for timing the opening of large directories;
// --scatter-nodes places its nodes in a shuffled order instead of the order
// they are read in.
//
// The file is written beside OUTPUT first and renamed into place, so an
// interrupted run never leaves a half-written archive that a build would take
// for finished. Exit status 0 on success, 1 when the archive cannot be made or
// written, 2 for a bad command line.

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "directory_only_archive.hpp"
#include "portal_like_archive.hpp"
#include "wrenfallow/dat/writer/archive.hpp"

namespace {

namespace fs = std::filesystem;
using wrenfallow::dat::sample::ArchiveShape;

constexpr std::string_view kUsage =
    "usage: make_sample_archive [--entries N] [--mapper-records N] [--mapper-bytes N] "
    "[--seed N] [--filler portal|shared] [--directory-only [--scatter-nodes]] OUTPUT\n";

struct Options {
  ArchiveShape shape = wrenfallow::dat::sample::kSampleShape;
  fs::path output;
  bool directory_only = false;
  bool scatter_nodes = false;
};

template <typename T>
std::optional<T> parse_number(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Reads the value of a numeric option into `field`; false on a bad value.
template <typename T>
bool read_option_value(std::string_view name, std::string_view value, T& field) {
  const std::optional<T> number = parse_number<T>(value);
  if (!number) {
    fmt::print(stderr, "make_sample_archive: {} needs a number, got '{}'\n", name, value);
    return false;
  }
  field = *number;
  return true;
}

bool read_filler(std::string_view value, wrenfallow::dat::sample::Filler& filler) {
  using wrenfallow::dat::sample::Filler;
  if (value == "portal" || value == "shared") {
    filler = value == "portal" ? Filler::Portal : Filler::Shared;
    return true;
  }
  fmt::print(stderr, "make_sample_archive: --filler is portal or shared, got '{}'\n", value);
  return false;
}

std::optional<Options> parse_options(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!arg.starts_with("--")) {
      if (!options.output.empty()) return std::nullopt;
      options.output = arg;
      continue;
    }
    if (arg == "--directory-only") {
      options.directory_only = true;
      continue;
    }
    if (arg == "--scatter-nodes") {
      options.scatter_nodes = true;
      continue;
    }
    if (i + 1 >= argc) return std::nullopt;
    const std::string_view value = argv[++i];
    bool ok = false;
    if (arg == "--entries") {
      ok = read_option_value(arg, value, options.shape.entries);
    } else if (arg == "--mapper-records") {
      ok = read_option_value(arg, value, options.shape.mapper_records);
    } else if (arg == "--mapper-bytes") {
      ok = read_option_value(arg, value, options.shape.mapper_bytes);
    } else if (arg == "--seed") {
      ok = read_option_value(arg, value, options.shape.seed);
    } else if (arg == "--filler") {
      ok = read_filler(value, options.shape.filler);
    }
    if (!ok) return std::nullopt;
  }
  if (options.output.empty() || (options.scatter_nodes && !options.directory_only)) return std::nullopt;
  return options;
}

// Writes `image` beside `output` and renames it into place; prints why and
// returns false when that fails.
bool write_image(const wrenfallow::dat::writer::ArchiveImage& image, const fs::path& output) {
  std::error_code error;
  if (output.has_parent_path()) fs::create_directories(output.parent_path(), error);
  fs::path partial = output;
  partial += ".partial";
  if (auto written = image.write_to(partial); !written) {
    fmt::print(stderr, "make_sample_archive: {}\n", written.error().message);
    return false;
  }
  fs::rename(partial, output, error);
  if (error) {
    fmt::print(stderr, "make_sample_archive: cannot move {} to {}: {}\n", partial.string(), output.string(),
               error.message());
    fs::remove(partial, error);
    return false;
  }
  return true;
}

int write_directory_only(const Options& options) {
  constexpr std::uint32_t kBlockSize = 1024;
  auto image = wrenfallow::dat::sample::directory_only_archive(kBlockSize, options.shape.entries, options.scatter_nodes);
  if (!image) {
    fmt::print(stderr, "make_sample_archive: {}\n", image.error().message);
    return 1;
  }
  if (!write_image(*image, options.output)) return 1;
  fmt::print("archive={} file_bytes={} entries={}\n", options.output.string(), image->bytes.size(),
             options.shape.entries);
  return 0;
}

int write_sample(const Options& options) {
  if (options.directory_only) return write_directory_only(options);
  auto contents = wrenfallow::dat::sample::portal_like_archive(options.shape);
  if (!contents) {
    fmt::print(stderr, "make_sample_archive: {}\n", contents.error());
    return 1;
  }
  auto image = wrenfallow::dat::sample::portal_like_image(options.shape, *contents);
  if (!image) {
    fmt::print(stderr, "make_sample_archive: {}\n", image.error());
    return 1;
  }
  if (!write_image(*image, options.output)) return 1;

  std::uint64_t mapper_bytes = 0;
  std::uint64_t largest_mapper = 0;
  std::uint32_t compressed = 0;
  for (const auto& entry : contents->entries) {
    if (entry.id >> 24 != 0x27) continue;
    mapper_bytes += entry.content.size();
    largest_mapper = std::max<std::uint64_t>(largest_mapper, entry.content.size());
    compressed += entry.compressed ? 1 : 0;
  }
  // One line of key=value pairs, for people and for scripts alike.
  fmt::print(
      "archive={} file_bytes={} entries={} mapper_records={} mapper_bytes={} "
      "largest_mapper_bytes={} compressed_mappers={}\n",
      options.output.string(), image->bytes.size(), options.shape.entries,
      options.shape.mapper_records, mapper_bytes, largest_mapper, compressed);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = parse_options(argc, argv);
  if (!options) {
    fmt::print(stderr, "{}", kUsage);
    return 2;
  }
  return write_sample(*options);
}
