/*
 * Passes an errno value to errno_error, which builds the Error.
 */
#include "system_error.h"

#include "base/file_read.h"

namespace kiv::core::detail {

Error system_error(int error_number) {
  return errno_error(error_number);
}

}  // namespace kiv::core::detail
