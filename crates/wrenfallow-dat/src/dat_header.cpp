#include "wrenfallow/dat/lib.hpp"

namespace wrenfallow::dat {

// The signature alone decides Unknown; only then do the block size and the
// dataset number tell the portal and cell archives apart from local ones.
DatKind DatHeader::dat_kind() const noexcept {
  if (magic != kDatSignature) return DatKind::Unknown;
  switch (block_size) {
    case 256: return dataset == 2 ? DatKind::Cell : DatKind::Local;
    case 1024: return dataset == 1 ? DatKind::Portal : DatKind::Local;
    default: return DatKind::Local;
  }
}

}  // namespace wrenfallow::dat
