// The floor of opening a directory on this machine: a bare program that reads
// an archive's directory nodes with the reads the library makes (a 128 KiB
// read-ahead window where nodes lie together, one positioned read per node
// elsewhere) and writes the 24 bytes of every entry, in walk order, into a
// fresh array backed by huge pages. It checks nothing, decodes nothing, sorts
// nothing and builds no map: what it costs is what any open must pay for the
// reads and the entries' memory. Assumes every node's chain lies in
// consecutive blocks and that the directory is sound (the generated
// benchmark archives are); timed beside the real program by
// scripts/bench_open.sh.
//
//   open_floor ARCHIVE [--small-pages]
//
// Prints the number of entries written. With --small-pages the array is left
// to ordinary pages, to show what they cost here.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <vector>

namespace {

constexpr std::size_t kWindowBytes = std::size_t{128} << 10;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kNodeBytes = 1716;
constexpr std::size_t kEntriesAt = 252;
constexpr std::size_t kEntryBytes = 24;

std::uint32_t load_u32(const std::uint8_t* at) {
  std::uint32_t value = 0;
  std::memcpy(&value, at, sizeof value);
  return value;
}

bool read_fully(int fd, std::uint8_t* out, std::size_t bytes, std::uint64_t offset) {
  while (bytes > 0) {
    const ssize_t got = ::pread(fd, out, bytes, static_cast<off_t>(offset));
    if (got <= 0) return false;
    out += got;
    bytes -= static_cast<std::size_t>(got);
    offset += static_cast<std::uint64_t>(got);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    (void)std::fputs("usage: open_floor ARCHIVE [--small-pages]\n", stderr);
    return 2;
  }
  const bool small_pages = argc > 2 && std::string_view(argv[2]) == "--small-pages";
  const int fd = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 1;
  const off_t length = ::lseek(fd, 0, SEEK_END);
  std::array<std::uint8_t, 80> header{};
  if (length < 400 || !read_fully(fd, header.data(), header.size(), 320)) return 1;
  const std::uint32_t block_size = load_u32(header.data() + 4);
  const std::uint32_t root = load_u32(header.data() + 32);
  if (block_size <= 4) return 1;
  const std::size_t payload = block_size - 4;
  const std::size_t node_span = (kNodeBytes + payload - 1) / payload * block_size;

  // As many entries as the file could hold in nodes, reserved; memory is only
  // taken where written.
  const std::size_t most_bytes =
      (static_cast<std::size_t>(length) / kNodeBytes + 1) * 61 * kEntryBytes / kHugePage * kHugePage + kHugePage;
  auto* const entries = static_cast<std::uint8_t*>(::mmap(nullptr, most_bytes, PROT_READ | PROT_WRITE,
                                                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0));
  if (entries == MAP_FAILED) return 1;
  if (!small_pages) (void)::madvise(entries, most_bytes, MADV_HUGEPAGE);

  std::vector<std::uint8_t> window(kWindowBytes);
  std::vector<std::uint8_t> single(node_span);
  std::uint64_t window_start = 0;
  std::size_t window_filled = 0;
  std::uint64_t previous = 0;
  std::size_t written = 0;
  std::vector<std::uint32_t> stack;
  if (root != 0) stack.push_back(root);
  while (!stack.empty()) {
    const std::uint32_t offset = stack.back();
    stack.pop_back();
    const std::uint8_t* node = nullptr;
    if (offset >= window_start && offset + node_span <= window_start + window_filled) {
      node = window.data() + (offset - window_start);
    } else if (offset > previous && offset - previous < kWindowBytes / 2) {
      const std::size_t wanted = std::min<std::uint64_t>(kWindowBytes, static_cast<std::uint64_t>(length) - offset);
      const ssize_t got = ::pread(fd, window.data(), wanted, offset);
      if (got < static_cast<ssize_t>(node_span)) return 1;
      window_start = offset;
      window_filled = static_cast<std::size_t>(got);
      node = window.data();
    } else {
      if (!read_fully(fd, single.data(), node_span, offset)) return 1;
      node = single.data();
    }
    previous = offset;

    // The node's payload, block by block past the links.
    const std::uint32_t count = load_u32(node + 4 + 248);
    std::size_t left = count * kEntryBytes;
    std::size_t at = kEntriesAt;  // in the payload
    while (left > 0) {
      const std::size_t block = at / payload;
      const std::size_t in_block = at % payload;
      const std::size_t take = std::min(left, payload - in_block);
      std::memcpy(entries + written, node + block * block_size + 4 + in_block, take);
      written += take;
      left -= take;
      at += take;
    }
    if (load_u32(node + 4) == 0) continue;
    for (std::size_t i = std::min<std::size_t>(count + 1, 62); i > 0; --i) {
      const std::uint32_t child = load_u32(node + 4 + 4 * (i - 1));
      if (child != 0) stack.push_back(child);
    }
  }
  (void)std::printf("%zu\n", written / kEntryBytes);
  return 0;
}
