#pragma once
// The channel table of the motion gate: a node's painted look split into 13
// named channels, each turned into a small vector whose distances approximate
// how visible a change is, and weighed by how much of the screen it covers.

#include <array>
#include <cstdint>
#include <string_view>

#include "oskel-motion/color.h"
#include "oskel-motion/lane_track.h"

namespace oskel {

struct CheckLook {
  Rgba fill{}, border{}, text{}, shadow{}, gradient0{}, outline{},
      gradient1{};  // linear, straight alpha
  std::uint8_t effect_present = 0;
  std::array<float, 4> effect{};
  float corner_radius = 0;
  float border_width = 0;
  float blur = 0;
  float backdrop_blur = 0;
  float shadow_blur = 0;
  std::uint8_t image_present = 0;
  std::array<std::uint64_t, 2> image{};
};

using CheckVector = std::array<float, 6>;

struct CheckChannel {
  std::string_view name;
  CheckVector (*encode)(const CheckLook& look);
  float (*weight)(const CheckLook& look, const Rect& rect);
};

inline constexpr std::size_t kCheckChannelCount = 13;
const std::array<CheckChannel, kCheckChannelCount>& check_channels();

CheckVector check_color_vector(const Rgba& color);
float check_area_weight(float area);
CheckVector check_image_vector(bool present, std::uint64_t id0, std::uint64_t id1);

}  // namespace oskel
