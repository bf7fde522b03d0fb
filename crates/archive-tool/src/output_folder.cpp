#include "output_folder.hpp"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <system_error>
#include <utility>

namespace archive_tool {
namespace {

// Regular files get the usual permissions, less the user's umask.
constexpr mode_t kFileMode = 0666;

// The system's description of an errno value (thread-safe, unlike strerror).
std::string system_text(int code) { return std::generic_category().message(code); }

// Closes a descriptor when it goes out of scope.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) noexcept : fd_(fd) {}
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  int get() const noexcept { return fd_; }
  // Closes now, reporting a failure (a delayed write error shows here).
  int close_now() noexcept {
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// Writes all of `bytes`; 0 or the errno of the failure.
int write_all(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(n));
  }
  return 0;
}

// A hidden temporary name beside `name`, unique within this process; the
// pid keeps concurrent runs apart.
std::string temporary_name(const std::string& name) {
  static std::atomic<unsigned> counter{0};
  return fmt::format(".{}.partial-{}-{}", name, ::getpid(), counter++);
}

bool exists_in(int dir_fd, const std::string& name) {
  struct stat info {};
  return ::fstatat(dir_fd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

}  // namespace

std::expected<OutputFolder, std::string> OutputFolder::open(const std::filesystem::path& path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) return std::unexpected(fmt::format("cannot create {}: {}", path.string(), error.message()));
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(fmt::format("cannot open {}: {}", path.string(), system_text(errno)));
  return OutputFolder(fd);
}

OutputFolder::OutputFolder(OutputFolder&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), unnamed_files_(other.unnamed_files_) {}

OutputFolder& OutputFolder::operator=(OutputFolder&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    unnamed_files_ = other.unnamed_files_;
  }
  return *this;
}

OutputFolder::~OutputFolder() {
  if (fd_ >= 0) ::close(fd_);
}

std::expected<PlaceOutcome, std::string> OutputFolder::write_file(std::string_view name,
                                                                  std::span<const std::uint8_t> bytes, bool replace) {
  const std::string file_name(name);
  // Checked first so that an existing file costs no write; the link below
  // still refuses to clobber one that appears meanwhile.
  if (!replace && exists_in(fd_, file_name)) return PlaceOutcome::LeftExisting;
  if (unnamed_files_) {
    auto written = write_unnamed(file_name, bytes, replace);
    if (written || unnamed_files_) return written;
  }
  return write_named(file_name, bytes, replace);
}

std::expected<PlaceOutcome, std::string> OutputFolder::write_unnamed(const std::string& name,
                                                                     std::span<const std::uint8_t> bytes,
                                                                     bool replace) {
  FileDescriptor file(::openat(fd_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, kFileMode));
  if (file.get() < 0) {
    const int code = errno;
    // File systems without unnamed files say so in one of these ways.
    if (code == EOPNOTSUPP || code == EISDIR || code == EINVAL) {
      unnamed_files_ = false;
      return std::unexpected(std::string());
    }
    return std::unexpected(fmt::format("cannot create {}: {}", name, system_text(code)));
  }
  if (const int code = write_all(file.get(), bytes); code != 0) {
    return std::unexpected(fmt::format("cannot write {}: {}", name, system_text(code)));
  }
  // An unnamed file is linked through its /proc entry (AT_EMPTY_PATH would
  // need a privilege).
  const std::string self = fmt::format("/proc/self/fd/{}", file.get());
  const std::string link_name = replace ? temporary_name(name) : name;
  if (::linkat(AT_FDCWD, self.c_str(), fd_, link_name.c_str(), AT_SYMLINK_FOLLOW) != 0) {
    const int code = errno;
    if (code == EEXIST && !replace) return PlaceOutcome::LeftExisting;
    if (code == ENOENT) {  // no /proc: fall back to named temporaries
      unnamed_files_ = false;
      return std::unexpected(std::string());
    }
    return std::unexpected(fmt::format("cannot link {}: {}", name, system_text(code)));
  }
  if (replace && ::renameat(fd_, link_name.c_str(), fd_, name.c_str()) != 0) {
    const int code = errno;
    ::unlinkat(fd_, link_name.c_str(), 0);
    return std::unexpected(fmt::format("cannot rename {} into place: {}", name, system_text(code)));
  }
  return PlaceOutcome::Written;
}

std::expected<PlaceOutcome, std::string> OutputFolder::write_named(const std::string& name,
                                                                   std::span<const std::uint8_t> bytes, bool replace) {
  const std::string temporary = temporary_name(name);
  FileDescriptor file(::openat(fd_, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, kFileMode));
  if (file.get() < 0) return std::unexpected(fmt::format("cannot create {}: {}", temporary, system_text(errno)));
  int code = write_all(file.get(), bytes);
  if (code == 0) code = file.close_now();
  if (code != 0) {
    ::unlinkat(fd_, temporary.c_str(), 0);
    return std::unexpected(fmt::format("cannot write {}: {}", name, system_text(code)));
  }
  if (replace) {
    if (::renameat(fd_, temporary.c_str(), fd_, name.c_str()) == 0) return PlaceOutcome::Written;
    code = errno;
    ::unlinkat(fd_, temporary.c_str(), 0);
    return std::unexpected(fmt::format("cannot rename {} into place: {}", name, system_text(code)));
  }
  // A hard link refuses to replace an existing name, unlike rename.
  const int linked = ::linkat(fd_, temporary.c_str(), fd_, name.c_str(), 0) == 0 ? 0 : errno;
  ::unlinkat(fd_, temporary.c_str(), 0);
  if (linked == EEXIST) return PlaceOutcome::LeftExisting;
  if (linked != 0) return std::unexpected(fmt::format("cannot link {}: {}", name, system_text(linked)));
  return PlaceOutcome::Written;
}

}  // namespace archive_tool
