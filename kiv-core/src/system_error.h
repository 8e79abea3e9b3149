#pragma once

#include "base/result.h"

namespace kiv::core::detail {

// A kiv::Error for an errno value, with the system's own message.
Error system_error(int error_number);

}  // namespace kiv::core::detail
