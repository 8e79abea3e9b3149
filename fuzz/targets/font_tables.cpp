// The font tables read from font files on the system: any bytes give a value
// or nothing, never a read outside the file.

#include <cstddef>
#include <cstdint>
#include <span>

#include "oskel-text/font_tables.h"
#include "oskel-text/sfnt.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace oskel;
  const std::span<const std::uint8_t> file(data, size);
  for (std::uint32_t index : {0u, 1u}) {
    if (auto offset = sfnt_font_offset(ByteView{file}, index))
      for (std::uint32_t tag : {font_tag("fvar"), font_tag("trak"), font_tag("head"),
                                font_tag("STAT"), font_tag("avar")})
        (void)sfnt_table(ByteView{file}, *offset, tag);
    if (auto curve = read_tracking_curve(file, index)) {
      for (float x : {-1e9f, 0.0f, 9.0f, 13.0f, 72.0f, 1e9f}) (void)tracking_at(*curve, x);
      TrackingParams params;
      params.optical_size = 40;
      (void)tracking_letter_spacing(params, &*curve, 13);
    }
    (void)read_fvar(file, index);
    for (float weight : {100.0f, 400.0f, 650.0f, 1000.0f})
      (void)hidden_axes_at_weight(file, index, weight);
    (void)read_units_per_em(file, index);
  }
  return 0;
}
