/*
 * Decides whether a new frame would show the same pixels as the last one presented, so that
 * drawing it can be skipped. remember stores a frame and same_pixels compares the next one with
 * it. Both take one of two paths: frames with a runtime use a snapshot, the others a copy of their
 * instance records, clear colour and size.
 */
#include "oskel-app/unchanged_frame.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace oskel {

namespace {

static_assert(std::is_trivially_copyable_v<Instance>, "records are compared byte for byte");

bool uploads_pending(const FramePixelsInput& frame) {
  // A page without a dirty_rows pointer, or with an empty value behind it, has nothing to upload.
  const bool glyphs = std::any_of(
      frame.glyph_pages.begin(), frame.glyph_pages.end(),
      [](const GlyphPageUpload& page) { return page.dirty_rows && page.dirty_rows->has_value(); });
  if (glyphs || !frame.images) return glyphs;
  return std::any_of(frame.images->pages.begin(), frame.images->pages.end(),
                     [](const ImagePage& page) { return page.dirty; });
}

FrameSurface surface_of(const FramePixelsInput& frame) {
  FrameSurface surface;
  surface.width = frame.size[0];
  surface.height = frame.size[1];
  surface.format = frame.format;
  surface.scale = frame.scale;
  surface.work_pending = uploads_pending(frame);
  return surface;
}

}  // namespace

bool PresentedFrame::same_pixels(const FramePixelsInput& frame) const {
  if (frame.runtime)
    return m_known && frame_snapshot_matches(*frame.runtime, surface_of(frame), m_snapshot);
  if (!m_known || frame.size != m_size || frame.clear != m_clear) return false;
  // The counts must match before memcmp, which reads that many records from both sides. A pending
  // upload also counts as a change, since equal records may then sample different texels.
  if (frame.instances.size() != m_instances.size() || uploads_pending(frame)) return false;
  // Byte equality: a record whose float fields are equal but differently
  // encoded (a negative zero) counts as changed, which only draws once more.
  return frame.instances.empty() || std::memcmp(frame.instances.data(), m_instances.data(),
                                                frame.instances.size() * sizeof(Instance)) == 0;
}

void PresentedFrame::remember(const FramePixelsInput& frame) {
  if (frame.runtime) {
    // If the snapshot cannot be saved, m_known becomes false and the next runtime frame counts as
    // changed.
    m_known = save_frame_snapshot(m_snapshot, *frame.runtime, surface_of(frame), false, true,
                                  frame.instances.empty());
    return;
  }
  m_known = true;
  // Copies the records, so the comparison does not depend on the caller's buffer staying alive or
  // unchanged.
  m_instances.assign(frame.instances.begin(), frame.instances.end());
  m_clear = frame.clear;
  m_size = frame.size;
}

}  // namespace oskel
