// A note file: whatever the reader accepts, the writer writes so that it
// reads back, and writing that again changes nothing.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/utf8.h"
#include "fuzz_check.h"
#include "kiv-core/note.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace kiv;
  const std::string text =
      decode_utf8_lossy(std::string_view(reinterpret_cast<const char*>(data), size));
  auto record = core::parse_note_file("2026-03-14-k3x9q2.md", text);
  if (!record) return 0;
  const std::string written = core::note_file_text(*record);
  auto again = core::parse_note_file(record->file_name, written);
  fuzz::check(again.has_value(), "a written note reads back");
  fuzz::check(core::note_file_text(*again) == written, "writing a note again changes nothing");
  return 0;
}
