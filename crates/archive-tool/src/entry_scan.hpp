#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include <wrenfallow/dat/io/positioned_file.hpp>
#include <wrenfallow/dat/lib.hpp>

#include "block_ledger.hpp"
#include "problem.hpp"

namespace archive_tool {

// What reading every chain once found: the blocks each chain passed through
// (owners are entry positions in the directory's ascending id order, then
// directory nodes by their position in the walk, after the last entry) and
// the entries' problems, in ascending id order.
struct EntryScan {
  BlockLedger ledger;
  std::vector<Problem> problems;
};

// Reads the chain of every entry of `db` and of every directory node once,
// noting its blocks, and checks each entry: a chain that cannot be read is a
// `read` problem, a compressed stream is checked by decode_compressed, a
// DualDidMapper record by check_dual_did_mapper (not when its stream is
// damaged: that would only repeat the fault).
//
// The chains are read in file order, neighbours together with one positioned
// read of `file` (the archive's file, opened again; nullptr reads every chain
// through `db`); a chain not wholly in its piece is read through `db`, so
// results and error texts are the library's. The pieces are shared out
// between the calling thread and up to three more (as many as the machine
// has processors); each holds one piece of at most 256 KiB and one entry's
// content at a time. `on_progress` is called on the
// calling thread only, with the entries and stored bytes done so far by all.
EntryScan scan_entries(const wrenfallow::dat::DatDatabase& db, const wrenfallow::dat::PositionedFile* file,
                       const std::function<void(std::uint64_t entries, std::uint64_t bytes)>& on_progress);

}  // namespace archive_tool
