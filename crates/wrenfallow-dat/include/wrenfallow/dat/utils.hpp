#pragma once

// Helpers around the archive: where the portal archive is, the decompression
// of flagged entries, and the variable-length integer field of records.
#include "wrenfallow/dat/utils/compressed_u32.hpp"
#include "wrenfallow/dat/utils/decompress.hpp"
#include "wrenfallow/dat/utils/portal_path.hpp"
