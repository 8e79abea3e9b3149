#pragma once
// JSON for the few texts whose readers must refuse a key given twice (the
// model catalogue, download receipts, worker replies). nlohmann keeps the last
// of two equal keys silently, so the parse watches the keys of every object.

#include <string_view>

#include "base/result.h"
#include "json/json.h"

namespace kiv::speech {

// One JSON value, nothing but white space after it, no object with a
// repeated key. The error message describes the fault.
Result<json::Json> parse_strict_json(std::string_view text);

}  // namespace kiv::speech
