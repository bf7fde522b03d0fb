#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include <wrenfallow/dat/lib.hpp>

#include "block_ledger.hpp"
#include "problem.hpp"

namespace archive_tool {

// What reading every entry once found: the blocks each chain passed through
// (owners are positions in the ids given) and the entries' problems, in the
// order of the ids given.
struct EntryScan {
  BlockLedger ledger;
  std::vector<Problem> problems;
};

// Reads the chain of every entry in `ids` once, noting its blocks, and checks
// it: a chain that cannot be read is a `read` problem, a compressed stream is
// checked by decode_compressed, a DualDidMapper record by
// check_dual_did_mapper (not when its stream is damaged: that would only
// repeat the fault). The entries are shared out in small batches between the
// calling thread and up to three more (as many as the machine has
// processors); `on_progress` is called on the calling thread only, with the
// entries and stored bytes done so far by all of them.
EntryScan scan_entries(const wrenfallow::dat::DatDatabase& db, const std::vector<std::uint32_t>& ids,
                       const std::function<void(std::uint64_t entries, std::uint64_t bytes)>& on_progress);

}  // namespace archive_tool
