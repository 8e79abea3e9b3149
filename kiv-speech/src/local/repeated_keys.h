#pragma once
// The local-model texts (the model catalogue, download receipts, worker
// replies) refuse some keys given twice and let others pass: each reader says
// which through a predicate over the repeated key's path (see json.h).

#include <functional>
#include <string>
#include <vector>

#include "base/result.h"
#include "json/json.h"

namespace kiv::speech {

using RefusedRepeat = std::function<bool(const std::vector<std::string>& path)>;

// Fails with "key \"K\" given twice" for the first repeat `refused` picks.
Result<void> refuse_repeats(const std::vector<json::RepeatedKey>& repeats,
                            const RefusedRepeat& refused);

// parse_json_noting_repeats, then refuse_repeats.
Result<json::Json> parse_json_refusing(std::string_view text, const RefusedRepeat& refused);

}  // namespace kiv::speech
