#include "process/standard_descriptors.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace case_runner::detail {

void reserve_standard_descriptors() noexcept {
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open() returns the lowest free descriptor, which is `fd` itself here
    // because every lower one is already open.
    const int opened = open("/dev/null", O_RDONLY);
    if (opened != -1 && opened != fd) close(opened);
  }
}

}  // namespace case_runner::detail
