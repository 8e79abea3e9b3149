// JSON: any text parses or fails with a positioned error, and a parsed value
// dumps to text that parses back equal.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "json/json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kiv;
  auto parsed =
      json::parse_json_noting_repeats(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!parsed) {
    fuzz::check(parsed.error().message.starts_with("line "), "parse errors say where");
    return 0;
  }
  auto again = json::parse_json(json::dump_json(parsed->value));
  fuzz::check(again.has_value(), "a dumped value parses");
  fuzz::check(*again == parsed->value, "a dumped value parses back equal");
  json::find_member(parsed->value, "a");
  json::get_int(parsed->value, "id");
  json::get_number(parsed->value, "n");
  return 0;
}
