/*
 * Turns an ErrorKind into a short fixed lower-case phrase for messages; the views point at string
 * literals, so they stay valid for the whole run.
 */
#include "base/result.h"

namespace kiv {

std::string_view error_kind_name(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::invalid_input:
      return "invalid input";
    case ErrorKind::not_found:
      return "not found";
    case ErrorKind::io:
      return "i/o";
    case ErrorKind::parse:
      return "parse";
    case ErrorKind::unsupported:
      return "unsupported";
    case ErrorKind::cancelled:
      return "cancelled";
    case ErrorKind::timed_out:
      return "timed out";
    case ErrorKind::network:
      return "network";
    case ErrorKind::permission:
      return "permission";
    case ErrorKind::internal:
      return "internal";
  }
  // Reached only by a value outside the cases above, such as an integer cast to ErrorKind.
  return "unknown";
}

}  // namespace kiv
