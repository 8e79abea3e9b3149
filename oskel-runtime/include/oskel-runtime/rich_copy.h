#pragma once
// The image form of a copy that carries several forms of one piece of
// content: an application's copy action for an image attaches the PNG bytes
// it already holds, shared rather than copied, and hands the copy on.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "oskel-runtime/input_record.h"

namespace oskel {

// `request` with `png` (a PNG file of `size` pixels, width then height) as
// its image; an image it carried before is let go, everything else is kept.
ClipboardContent rich_copy_with_image(ClipboardContent request,
                                      std::shared_ptr<const std::vector<uint8_t>> png,
                                      std::array<uint32_t, 2> size);

}  // namespace oskel
