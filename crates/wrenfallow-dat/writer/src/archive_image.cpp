#include "wrenfallow/dat/writer/archive_image.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "io/io_error.hpp"

namespace wrenfallow::dat::writer {
namespace {

// The system's description comes through IoError, which reads it in a way
// that is safe while other threads do the same.
WriteError system_error(const std::filesystem::path& path, const char* what, int code) {
  return WriteError{std::string(what) + " " + path.string() + ": " + IoError::from_errno(code).display()};
}

}  // namespace

std::expected<void, WriteError> ArchiveImage::write_to(const std::filesystem::path& path) const {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return std::unexpected(system_error(path, "cannot create", errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int code = errno;
      ::close(fd);
      return std::unexpected(system_error(path, "cannot write", code));
    }
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) return std::unexpected(system_error(path, "cannot finish writing", errno));
  return {};
}

}  // namespace wrenfallow::dat::writer
