#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "temp_file.hpp"
#include "wrenfallow/dat/lib.hpp"
#include "wrenfallow/dat/writer/archive.hpp"

namespace wrenfallow::dat::test_support {

// Builds the archive and opens it from a temporary file (removed again once
// opened: the open archive keeps its descriptor). A build failure is a test
// failure and comes back as an Other error.
inline DatResult<DatDatabase> open_built(const writer::ArchiveBuilder& builder) {
  auto image = builder.build();
  if (!image) {
    ADD_FAILURE() << "fixture does not build: " << image.error().message;
    return std::unexpected(DatError(DatError::Other{image.error().message}));
  }
  const TempFile file(image->bytes);
  return DatDatabase::open(file.path());
}

// The directory as sorted (id, version) pairs: versions tell apart entries
// that share an id.
inline std::vector<std::pair<std::uint32_t, std::uint32_t>> ids_and_versions(const DatDatabase& db) {
  std::vector<std::pair<std::uint32_t, std::uint32_t>> out;
  for (const auto& [id, entry] : db.files()) out.emplace_back(id, entry.version);
  std::ranges::sort(out);
  return out;
}

}  // namespace wrenfallow::dat::test_support
