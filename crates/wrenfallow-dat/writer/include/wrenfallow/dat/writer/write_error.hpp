#pragma once

#include <string>

namespace wrenfallow::dat::writer {

// Why an archive could not be built or written: an impossible layout (a block
// too small to carry payload, more than 61 entries stored in one node, an
// archive past 4 GiB, an offset that does not fit 32 bits) or a failed file
// write. `message` is a sentence for a test log. Plain value type.
struct WriteError {
  std::string message;
};

}  // namespace wrenfallow::dat::writer
