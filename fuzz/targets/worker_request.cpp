// kiv-transcribe's request line: any bytes give a request or a fault to
// report as a bad request, never a crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "transcribe_worker/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  (void)kiv::transcribe::parse_request_line(
      std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
