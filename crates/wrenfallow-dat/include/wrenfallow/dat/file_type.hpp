#pragma once

// Archive kinds and resource types: everything needed to tell what an entry
// holds from its identifier.
#include "wrenfallow/dat/file_type/dat_file_type.hpp"
#include "wrenfallow/dat/file_type/dat_kind.hpp"
