#include "entry_scan.hpp"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

#include <wrenfallow/dat/file_type/dat_file_type.hpp>

#include "entry_checks.hpp"

namespace archive_tool {
namespace {

using wrenfallow::dat::DatDatabase;
using wrenfallow::dat::DatFileType;

// Entries a thread takes at a time: enough to make the shared counter rare,
// few enough that the threads finish together.
constexpr std::size_t kBatch = 64;
constexpr unsigned kMaxThreads = 4;

// One thread's share of the results.
struct Worker {
  BlockLedger ledger;
  std::vector<std::pair<std::uint32_t, Problem>> problems;  // entry position, problem
  std::vector<std::uint32_t> blocks;
  std::vector<Problem> found;
};

class Scan {
 public:
  Scan(const DatDatabase& db, const std::vector<std::uint32_t>& ids) : db_(db), ids_(ids), kind_(db.dat_kind()) {}

  // Takes batches until none are left.
  void work(Worker& worker, const std::function<void(std::uint64_t, std::uint64_t)>* on_progress) {
    for (;;) {
      const std::size_t first = next_.fetch_add(kBatch);
      if (first >= ids_.size()) return;
      const std::size_t last = std::min(ids_.size(), first + kBatch);
      std::uint64_t bytes = 0;
      for (std::size_t index = first; index < last; ++index) bytes += check_entry(static_cast<std::uint32_t>(index), worker);
      const std::uint64_t entries_done = entries_done_.fetch_add(last - first) + (last - first);
      const std::uint64_t bytes_done = bytes_done_.fetch_add(bytes) + bytes;
      if (on_progress != nullptr) (*on_progress)(entries_done, bytes_done);
    }
  }

 private:
  // Checks one entry; yields its stored size.
  std::uint32_t check_entry(std::uint32_t index, Worker& worker) const {
    const std::uint32_t id = ids_[index];
    const auto& entry = db_.files().find(id)->second;
    auto stored = db_.read_file_data(entry.offset, entry.size, worker.blocks);
    worker.ledger.add_chain(index, worker.blocks);
    worker.found.clear();
    if (!stored) {
      worker.found.push_back({ProblemKind::Read, id, stored.error().display()});
    } else {
      const bool is_record = DatFileType::from_id_in_dat(id, kind_) == DatFileType::DualDataIDMapper;
      if (!entry.is_compressed()) {
        if (is_record) check_dual_did_mapper(id, *stored, worker.found);
      } else {
        DecodedEntry decoded = decode_compressed(id, *stored);
        if (decoded.problem) {
          worker.found.push_back(std::move(*decoded.problem));
        } else if (is_record) {
          check_dual_did_mapper(id, decoded.content, worker.found);
        }
      }
    }
    for (Problem& problem : worker.found) worker.problems.emplace_back(index, std::move(problem));
    return entry.size;
  }

  const DatDatabase& db_;
  const std::vector<std::uint32_t>& ids_;
  const wrenfallow::dat::DatKind kind_;
  std::atomic<std::size_t> next_{0};
  std::atomic<std::uint64_t> entries_done_{0};
  std::atomic<std::uint64_t> bytes_done_{0};
};

}  // namespace

EntryScan scan_entries(const DatDatabase& db, const std::vector<std::uint32_t>& ids,
                       const std::function<void(std::uint64_t entries, std::uint64_t bytes)>& on_progress) {
  const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1U, kMaxThreads);
  std::vector<Worker> workers(threads);
  Scan scan(db, ids);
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
