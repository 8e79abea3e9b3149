#pragma once
// Fonts for the glyph tests: the built-in Inter, fixture fonts, Debian's
// variable Inter and colour emoji, as `GlyphFont`s with glyph lookups by character.

#include <hb.h>

#include <memory>
#include <string>

#include "oskel-text/font_collection.h"
#include "oskel-text/glyph_cache.h"
#include "oskel-text/text_system.h"

namespace oskel::test {

struct TestFont {
  std::shared_ptr<const FontBlob> blob;
  hb_face_t* face = nullptr;
  hb_font_t* font = nullptr;

  explicit TestFont(std::shared_ptr<const FontBlob> b) : blob(std::move(b)) {
    hb_blob_t* data =
        hb_blob_create(reinterpret_cast<const char*>(blob->bytes().data()),
                       unsigned(blob->bytes().size()), HB_MEMORY_MODE_READONLY, nullptr, nullptr);
    face = hb_face_create(data, 0);
    font = hb_font_create(face);
    hb_blob_destroy(data);
  }
  TestFont(const TestFont&) = delete;
  ~TestFont() {
    hb_font_destroy(font);
    hb_face_destroy(face);
  }

  uint32_t glyph(uint32_t ch) const {
    hb_codepoint_t g = 0;
    hb_font_get_nominal_glyph(font, ch, &g);
    return g;
  }

  GlyphFont at(float size, uint8_t slant = 0) const {
    GlyphFont f;
    f.data = blob;
    f.blob_id = blob->id();
    f.size = size;
    f.slant = slant;
    return f;
  }
};

inline std::shared_ptr<const FontBlob> inter_blob(TextSystem& ts) {
  const FontCollection& fc = ts.font_context.collection;
  return fc.family_faces(*fc.family_by_name("Inter"))[0]->blob();
}

inline std::shared_ptr<const FontBlob> fixture_blob(const std::string& name, uint64_t id) {
  return FontBlob::map_file(std::string(KIV_TEST_DATA) + "/fonts/" + name, id);
}

// The built-in faces have no axes; variation is drawn from the face they are
// made from.
inline constexpr const char* kVariableInter =
    "/usr/share/fonts/truetype/inter-vf/Inter-roman.var.ttf";
inline constexpr const char* kEmojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";

}  // namespace oskel::test
