#pragma once
// Errors from the C library's errno, as values.

#include "base/result.h"

namespace kiv {

// A kiv::Error for an errno value with the system's own message
// ("No space left on device"): not_found for a missing file or folder,
// permission for refused access or a read-only file system, io otherwise.
Error system_error(int error_number);

}  // namespace kiv
