#include "entry_scan.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include <wrenfallow/dat/file_type/dat_file_type.hpp>
#include <wrenfallow/dat/io/chain_in_region.hpp>

#include "entry_checks.hpp"
#include "read_plan.hpp"

namespace archive_tool {
namespace {

using wrenfallow::dat::DatDatabase;
using wrenfallow::dat::DatFileEntry;
using wrenfallow::dat::DatFileType;
using wrenfallow::dat::FileRegion;
using wrenfallow::dat::PositionedFile;

// The stored length of a directory node.
constexpr std::uint32_t kNodeBytes = 1716;
// How much of the file one read takes in: large enough that system calls are
// rare, small enough to stay in cache while its chains are taken out of it.
constexpr std::uint64_t kRegionBytes = std::uint64_t{256} * 1024;
constexpr unsigned kMaxThreads = 4;

// One thread's share of the results and its reused buffers.
struct Worker {
  BlockLedger ledger;
  std::vector<std::pair<std::uint32_t, Problem>> problems;  // entry position, problem
  std::vector<std::uint8_t> region;
  std::vector<std::uint8_t> scratch;   // a chain gathered from several blocks
  std::vector<std::uint8_t> fallback;  // a chain read through the library
  std::span<const std::uint8_t> stored;
  std::vector<std::uint32_t> blocks;
  std::vector<Problem> found;
};

class Scan {
 public:
  Scan(const DatDatabase& db, const PositionedFile* file, ReadPlan plan)
      : db_(db), file_(file), kind_(db.dat_kind()), plan_(std::move(plan)) {}

  // Takes regions until none are left.
  void work(Worker& worker, const std::function<void(std::uint64_t, std::uint64_t)>* on_progress) {
    for (;;) {
      const std::size_t next = next_.fetch_add(1);
      if (next >= plan_.regions.size()) return;
      const RegionRead& read = plan_.regions[next];
      const FileRegion region = read_region(read, worker.region);
      std::uint64_t entries = 0;
      std::uint64_t bytes = 0;
      for (std::size_t index = read.first; index < read.first + read.count; ++index) {
        const PlannedChain& chain = plan_.chains[index];
        const bool is_entry = chain.owner < db_.files().size();
        const bool read_ok = take_chain(region, chain, worker);
        worker.ledger.add_chain(chain.owner, worker.blocks);
        if (!is_entry) continue;
        check_entry(chain.owner, read_ok, worker);
        ++entries;
        bytes += chain.size;
      }
      const std::uint64_t entries_done = entries_done_.fetch_add(entries) + entries;
      const std::uint64_t bytes_done = bytes_done_.fetch_add(bytes) + bytes;
      if (on_progress != nullptr) (*on_progress)(entries_done, bytes_done);
    }
  }

 private:
  // The region's bytes as far as the file has them; none when it cannot be
  // read, or when it is one chain longer than a region: the library reads
  // such a chain in large pieces itself, and the buffer stays small.
  FileRegion read_region(const RegionRead& read, std::vector<std::uint8_t>& buffer) const {
    if (file_ == nullptr || read.length == 0 || read.length > kRegionBytes) return {read.start, {}};
    if (buffer.size() < read.length) buffer.resize(read.length);
    const auto got = file_->read_at_most(std::span(buffer.data(), read.length), read.start);
    return {read.start, std::span<const std::uint8_t>(buffer.data(), got ? *got : 0)};
  }

  // Points worker.stored at the chain's stored bytes and lists its blocks in
  // worker.blocks; a failed read's problem goes to worker.found. False when
  // the chain cannot be read.
  bool take_chain(const FileRegion& region, const PlannedChain& chain, Worker& worker) const {
    worker.found.clear();
    const std::uint32_t block_size = db_.header().block_size;
    if (const auto taken =
            take_chain_from_region(region, block_size, chain.offset, chain.size, worker.scratch, worker.blocks)) {
      worker.stored = *taken;
      return true;
    }
    auto stored = db_.read_file_data(chain.offset, chain.size, worker.blocks);
    if (!stored) {
      // A node's chain was read by open() already; only an entry's failure is news.
      if (chain.owner < db_.files().size()) {
        worker.found.push_back({ProblemKind::Read, entry_at(chain.owner).id, stored.error().display()});
      }
      return false;
    }
    worker.fallback = std::move(*stored);
    worker.stored = worker.fallback;
    return true;
  }

  const DatFileEntry& entry_at(std::uint32_t position) const { return (db_.files().begin() + position).entry(); }

  void check_entry(std::uint32_t position, bool read_ok, Worker& worker) const {
    const DatFileEntry& entry = entry_at(position);
    if (read_ok) {
      const bool is_record = DatFileType::from_id_in_dat(entry.id, kind_) == DatFileType::DualDataIDMapper;
      if (!entry.is_compressed()) {
        if (is_record) check_dual_did_mapper(entry.id, worker.stored, worker.found);
      } else {
        DecodedEntry decoded = decode_compressed(entry.id, worker.stored);
        if (decoded.problem) {
          worker.found.push_back(std::move(*decoded.problem));
        } else if (is_record) {
          check_dual_did_mapper(entry.id, decoded.content, worker.found);
        }
      }
    }
    for (Problem& problem : worker.found) worker.problems.emplace_back(position, std::move(problem));
  }

  const DatDatabase& db_;
  const PositionedFile* file_;
  const wrenfallow::dat::DatKind kind_;
  const ReadPlan plan_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::uint64_t> entries_done_{0};
  std::atomic<std::uint64_t> bytes_done_{0};
};

// Every entry in ascending id order, then every directory node in walk order.
std::vector<PlannedChain> chains_of(const DatDatabase& db) {
  std::vector<PlannedChain> chains;
  const std::span<const std::uint32_t> nodes = db.directory_node_offsets();
  chains.reserve(db.files().size() + nodes.size());
  std::uint32_t owner = 0;
  for (const auto& [id, entry] : db.files()) chains.push_back({entry.offset, entry.size, owner++});
  for (const std::uint32_t node : nodes) chains.push_back({node, kNodeBytes, owner++});
  return chains;
}

}  // namespace

EntryScan scan_entries(const DatDatabase& db, const PositionedFile* file,
                       const std::function<void(std::uint64_t entries, std::uint64_t bytes)>& on_progress) {
  const std::uint64_t file_length = file != nullptr ? file->length() : 0;
  Scan scan(db, file, plan_reads(chains_of(db), db.header().block_size, file_length, kRegionBytes));
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, kMaxThreads);
  std::vector<Worker> workers(threads);
  {
    std::vector<std::jthread> helpers;
    for (unsigned i = 1; i < threads; ++i) helpers.emplace_back([&scan, &worker = workers[i]] { scan.work(worker, nullptr); });
    scan.work(workers[0], &on_progress);
  }  // the helpers are joined here

  EntryScan result;
  std::vector<std::pair<std::uint32_t, Problem>> problems;
  for (Worker& worker : workers) {
    result.ledger.absorb(std::move(worker.ledger));
    std::ranges::move(worker.problems, std::back_inserter(problems));
  }
  // Each entry was checked by one thread, its problems kept in the order found.
  std::ranges::stable_sort(problems, {}, &std::pair<std::uint32_t, Problem>::first);
  result.problems.reserve(problems.size());
  for (auto& [index, problem] : problems) result.problems.push_back(std::move(problem));
  return result;
}

}  // namespace archive_tool
