// Fuzz target: a whole archive file. The input is the file's bytes; it is
// opened with DatDatabase::open, every entry is fetched, and every
// DualDataIDMapper entry is decoded, as the parity sweep does.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_target.hpp"
#include "wrenfallow/dat/file_type/dat_file_type.hpp"
#include "wrenfallow/dat/file_type/dual_did_mapper.hpp"
#include "wrenfallow/dat/io/byte_cursor.hpp"
#include "wrenfallow/dat/lib.hpp"
#include "wrenfallow/dat/utils/decompress.hpp"

namespace {

using wrenfallow::dat::DatDatabase;
using wrenfallow::dat::DatError;
using wrenfallow::dat::DatFileEntry;
using wrenfallow::dat::fuzz::fuzz_check;

// The archive lives in one anonymous in-memory file, rewritten for every
// input, so the campaign never touches the disk. The library opens it by
// path, as it would any archive.
class InMemoryArchive {
 public:
  InMemoryArchive() : fd_(::memfd_create("fuzz-archive", MFD_CLOEXEC)) {
    if (fd_ < 0) fail_setup("memfd_create");
    path_ = "/proc/self/fd/" + std::to_string(fd_);
  }
  InMemoryArchive(const InMemoryArchive&) = delete;
  InMemoryArchive& operator=(const InMemoryArchive&) = delete;
  ~InMemoryArchive() { ::close(fd_); }

  const std::string& hold(const std::uint8_t* data, std::size_t size) {
    if (::ftruncate(fd_, 0) != 0) fail_setup("ftruncate");
    std::size_t written = 0;
    while (written < size) {
      const ssize_t n = ::pwrite(fd_, data + written, size - written, static_cast<off_t>(written));
      if (n <= 0) fail_setup("pwrite");
      written += static_cast<std::size_t>(n);
    }
    return path_;
  }

 private:
  // The harness itself cannot work: not a finding, so say so and stop.
  [[noreturn]] static void fail_setup(const char* what) {
    std::perror(what);
    // No destructors or exit handlers: nothing of the campaign is worth
    // keeping once the harness is broken.
    std::_Exit(2);
  }

  int fd_;
  std::string path_;
};

bool is_read_failure(const DatError& error) {
  return error.is<DatError::Io>() || error.is<DatError::Corruption>();
}

// An entry's content is its chain's stored bytes, decompressed when flagged;
// a failure is a read failure, the same one read_file_data reports.
void check_entry(const DatDatabase& archive, const DatFileEntry& entry) {
  const auto content = archive.get_file(entry.id);
  const auto stored = archive.read_file_data(entry.offset, entry.size);
  fuzz_check(content.has_value() == stored.has_value(),
             "get_file fails exactly when read_file_data does");
  if (!content) {
    fuzz_check(is_read_failure(content.error()),
               "an entry of the directory fails only to read (Io or Corruption)");
    fuzz_check(content.error().display() == stored.error().display(),
               "get_file fails as read_file_data does");
    return;
  }
  fuzz_check(stored->size() == entry.size, "read_file_data yields exactly the entry's size");
  if (entry.is_compressed()) {
    fuzz_check(*content == wrenfallow::dat::decompress_lrs(*stored),
               "a compressed entry's content is its decoding");
  } else {
    fuzz_check(*content == *stored, "an uncompressed entry's content is its stored bytes");
  }

  const auto type = wrenfallow::dat::DatFileType::from_id_in_dat(entry.id, archive.dat_kind());
  if (type == wrenfallow::dat::DatFileType::DualDataIDMapper) {
    // The record reader's own properties are the records target's; here it
    // runs on content that came through the archive, under the sanitizers.
    wrenfallow::dat::ByteCursor cursor(*content);
    (void)wrenfallow::dat::DualDidMapper::read_le(cursor);
  }
}

// Some id the directory lacks: fetching it is NotFound.
void check_missing_id(const DatDatabase& archive) {
  std::uint32_t missing = 0;
  while (archive.files().contains(missing)) ++missing;
  const auto content = archive.get_file(missing);
  fuzz_check(!content && content.error().is<DatError::NotFound>(),
             "an id the directory lacks is NotFound");
}

}  // namespace

int fuzz_one(const std::uint8_t* data, std::size_t size) {
  static InMemoryArchive file;
  auto archive = DatDatabase::open(file.hold(data, size));
  if (!archive) {
    const DatError& error = archive.error();
    fuzz_check(error.is<DatError::Io>() || error.is<DatError::BinRead>() ||
                   error.is<DatError::Corruption>(),
               "opening fails only with Io, BinRead or Corruption");
    return 0;
  }
  fuzz_check(archive->header().dat_kind() == archive->dat_kind(),
             "the archive's kind is its header's");
  for (const auto& [id, entry] : archive->files()) {
    fuzz_check(id == entry.id, "every entry is filed under its own id");
    check_entry(*archive, entry);
  }
  check_missing_id(*archive);
  return 0;
}
