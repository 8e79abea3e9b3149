#include "kiv-shell/launch_wire.h"

namespace kiv::shell {

std::string launch_request(const std::vector<std::string>& arguments) {
  std::string payload;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    if (i > 0) payload.push_back('\0');
    payload += arguments[i];
  }
  const auto length = static_cast<std::uint32_t>(payload.size());
  std::string request;
  request.reserve(4 + payload.size());
  for (int shift = 0; shift < 32; shift += 8)
    request.push_back(static_cast<char>((length >> shift) & 0xFF));
  return request + payload;
}

std::vector<std::string> split_launch_payload(std::string_view payload) {
  std::vector<std::string> arguments;
  if (payload.empty()) return arguments;
  std::size_t start = 0;
  while (true) {
    const std::size_t nul = payload.find('\0', start);
    if (nul == std::string_view::npos) {
      arguments.emplace_back(payload.substr(start));
      return arguments;
    }
    arguments.emplace_back(payload.substr(start, nul - start));
    start = nul + 1;
  }
}

std::uint32_t launch_payload_length(const unsigned char header[4]) {
  return std::uint32_t{header[0]} | std::uint32_t{header[1]} << 8 | std::uint32_t{header[2]} << 16 |
         std::uint32_t{header[3]} << 24;
}

}  // namespace kiv::shell
