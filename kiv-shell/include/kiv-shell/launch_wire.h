#pragma once
// The launch message of the single-instance socket: a 4-byte little-endian
// payload length, then the launch arguments joined by one NUL byte between
// neighbours (no NUL after the last; nothing at all for no arguments). The
// running instance answers one byte, 0x01, once it has taken the launch.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kiv::shell {

// The largest payload the running instance reads; a longer announcement is
// refused without reading it.
inline constexpr std::uint32_t kMaxLaunchPayload = 1'048'576;
inline constexpr std::uint8_t kLaunchTaken = 0x01;

// The whole request: length header and payload.
std::string launch_request(const std::vector<std::string>& arguments);

// The payload split at every NUL: empty for an empty payload, and a final
// empty argument when the payload ends with a NUL.
std::vector<std::string> split_launch_payload(std::string_view payload);

// The payload length a 4-byte header announces.
std::uint32_t launch_payload_length(const unsigned char header[4]);

}  // namespace kiv::shell
