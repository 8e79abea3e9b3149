// YAML: the reader never crashes, and every document it accepts is written
// so that it reads back as the same tree.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "yaml/parse.h"
#include "yaml/write.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kiv;
  auto documents =
      yaml::parse_documents(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!documents) return 0;
  for (const yaml::Node& document : *documents) {
    const std::string written = yaml::write_block(document);
    auto again = yaml::parse_documents(written);
    fuzz::check(again.has_value() && again->size() == 1, "a written document reads back");
    fuzz::check((*again)[0] == document, "a written document reads back the same");
  }
  return 0;
}
