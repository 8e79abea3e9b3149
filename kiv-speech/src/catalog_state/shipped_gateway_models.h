#pragma once
// The gateway model list shipped with the program, as the gateway's reply text.

#include <string_view>

namespace kiv::speech {

extern const std::string_view kShippedGatewayModelsJson;

}  // namespace kiv::speech
