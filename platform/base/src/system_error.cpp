/*
 * Converts an errno value to an Error: missing paths and denied access get their own kinds,
 * everything else is io.
 */
#include "base/system_error.h"

#include <cerrno>
#include <system_error>

namespace kiv {

Error system_error(int error_number) {
  ErrorKind kind = ErrorKind::io;
  if (error_number == ENOENT || error_number == ENOTDIR) kind = ErrorKind::not_found;
  if (error_number == EACCES || error_number == EPERM || error_number == EROFS)
    kind = ErrorKind::permission;
  return Error{kind, std::system_category().message(error_number)};
}

}  // namespace kiv
