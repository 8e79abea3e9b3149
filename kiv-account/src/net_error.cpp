/*
 * Joins an error's code and message into one text without blanks at either end, empty when neither
 * holds anything else.
 */
#include "kiv-account/net_error.h"

#include <string_view>

namespace kiv::account {

std::string net_error_text(const NetError& error) {
  std::string text = error.code + " " + error.message;
  constexpr std::string_view kBlank = " \t\n\r\f\v";
  std::size_t first = text.find_first_not_of(kBlank);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(kBlank) - first + 1);
}

}  // namespace kiv::account
