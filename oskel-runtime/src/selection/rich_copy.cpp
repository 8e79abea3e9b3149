/*
 * Returns the given clipboard content with its image and image size replaced, leaving its other
 * fields as they came.
 */
#include "oskel-runtime/rich_copy.h"

#include <utility>

namespace oskel {

ClipboardContent rich_copy_with_image(ClipboardContent request,
                                      std::shared_ptr<const std::vector<uint8_t>> png,
                                      std::array<uint32_t, 2> size) {
  request.image = std::move(png);
  request.image_size = size;
  return request;
}

}  // namespace oskel
