#include <string_view>

#include "decoders.hpp"
#include "wrenfallow/utf8/utf8.hpp"

namespace wrenfallow::dat::text_detail {

// Decoding UTF-8 with replacement leaves every well-formed sequence as it
// is and turns each maximal ill-formed subpart into one U+FFFD, which is
// exactly the lossy conversion of the shared UTF-8 module.
std::string decode_utf8(std::span<const std::uint8_t> bytes) {
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): bytes seen as chars, which may alias anything
  return utf8::lossy(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

}  // namespace wrenfallow::dat::text_detail
