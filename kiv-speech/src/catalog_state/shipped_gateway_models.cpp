#include "shipped_gateway_models.h"

namespace kiv::speech {

// Only the entries whose facts are known for certain are shipped; the
// background refresh replaces this list with the gateway's full one. The
// names of the last two are their ids' model part, since no display name is
// recorded for them.
const std::string_view kShippedGatewayModelsJson = R"json({"object":"list","data":[
{"id":"alibaba/qwen-3-14b","name":"Qwen3-14B","type":"language",
 "tags":["reasoning","tool-use","structured-output","open-weights"],"temperature":true,
 "reasoning_options":[{"type":"toggle"}],
 "pricing":{"input":"0.00000012","output":"0.00000024"}},
{"id":"openai/whisper-1","name":"whisper-1","type":"transcription",
 "tags":["open-weights"],
 "pricing":{"input":"0.0000000001","transcription_duration_cost_per_second":"0.0001"}},
{"id":"alibaba/qwen3-max-thinking","name":"qwen3-max-thinking","type":"language",
 "reasoning_options":[{"type":"budget_tokens","min":1,"max":81920}]}
]})json";

}  // namespace kiv::speech
