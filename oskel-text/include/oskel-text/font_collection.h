#pragma once
// The fonts a window's text can use: blobs registered explicitly (built-in
// faces, files whose names the text system asked for), grouped into families
// by their names, fallback families per script, and CSS font matching of a
// family list against (italic, weight). No system scan happens here.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

typedef struct hb_face_t hb_face_t;
typedef struct hb_font_t hb_font_t;

namespace oskel {

// Font file bytes, shared by every face and layout that uses them.
struct FontBlob {
  FontBlob(std::vector<uint8_t> owned, uint64_t id);
  FontBlob(std::span<const uint8_t> borrowed, uint64_t id);  // static data
  // The file mapped read-only; nothing when it cannot be opened or is empty.
  static std::shared_ptr<const FontBlob> map_file(const std::string& path, uint64_t id);
  FontBlob(const FontBlob&) = delete;
  FontBlob& operator=(const FontBlob&) = delete;
  ~FontBlob();

  std::span<const uint8_t> bytes() const { return m_bytes; }
  uint64_t id() const { return m_id; }

 private:
  FontBlob(std::span<const uint8_t> mapped, uint64_t id, void* mapping);
  std::vector<uint8_t> m_owned;
  void* m_mapping = nullptr;
  std::span<const uint8_t> m_bytes;
  uint64_t m_id;
};

// Vertical metrics in font units at the default instance.
struct FaceMetrics {
  float units_per_em = 1000;
  float ascent = 0, descent = 0, line_gap = 0;  // descent positive below the baseline
  float cap_height = 0;                         // 0 when the font gives none
  // The strikeout line: its top edge above the baseline and its
  // thickness; 0 when the font gives none.
  float strikeout_offset = 0, strikeout_size = 0;
};

// One font of the collection.
class FontFace {
 public:
  FontFace(std::shared_ptr<const FontBlob> blob, uint32_t index, hb_face_t* face);
  FontFace(const FontFace&) = delete;
  FontFace& operator=(const FontFace&) = delete;
  ~FontFace();

  const std::shared_ptr<const FontBlob>& blob() const { return m_blob; }
  uint32_t index() const { return m_index; }
  hb_face_t* hb_face() const { return m_face; }
  // A font at units-per-em scale and default coordinates, for cmap lookups.
  hb_font_t* hb_font() const { return m_font; }
  bool has_glyph(uint32_t codepoint) const;

  std::string family_name;
  float weight_min = 400, weight_max = 400;  // a range for a variable weight axis
  bool italic = false;
  // OS/2's usWidthClass: 1 ultra-condensed … 5 normal … 9 ultra-expanded.
  uint16_t width_class = 5;
  bool has_weight_axis = false;
  FaceMetrics metrics;
  uint32_t family = 0;

 private:
  std::shared_ptr<const FontBlob> m_blob;
  uint32_t m_index;
  hb_face_t* m_face;
  hb_font_t* m_font;
};

// A query's answer: the face and the weight it is to be set at (inside the
// face's weight range; a variable face takes it as its `wght` value).
struct FontMatch {
  const FontFace* face = nullptr;
  float weight = 400;
  bool synthetic_italic = false;  // italic asked of a face without italics
};

class FontCollection {
 public:
  FontCollection() = default;
  FontCollection(const FontCollection&) = delete;
  FontCollection& operator=(const FontCollection&) = delete;

  // Registers every font in the blob; returns the ids of the families that
  // now hold one of its fonts, ascending. A blob that is no font adds nothing.
  std::vector<uint32_t> register_blob(std::shared_ptr<const FontBlob> blob);
  // Reads and registers a file; nothing when it cannot be read.
  std::vector<uint32_t> register_file(const std::string& path);

  std::optional<uint32_t> family_by_name(std::string_view name) const;
  const std::string& family_name(uint32_t id) const { return m_families[id].name; }
  size_t family_count() const { return m_families.size(); }
  const std::vector<const FontFace*>& family_faces(uint32_t id) const {
    return m_families[id].faces;
  }

  void set_fallback_families(uint32_t script_tag, std::vector<uint32_t> families);
  const std::vector<uint32_t>* fallback_families(uint32_t script_tag) const;
  // Grows whenever fonts or fallbacks change.
  uint64_t change_counter() const { return m_changes; }

  // CSS font matching within one family.
  std::optional<FontMatch> match_in_family(uint32_t family, bool italic, float weight) const;
  // The first family of the list that yields a font.
  std::optional<FontMatch> query(std::span<const uint32_t> families, bool italic,
                                 float weight) const;

 private:
  struct Family {
    std::string name;
    std::vector<const FontFace*> faces;
  };
  std::vector<std::unique_ptr<FontFace>> m_faces;
  std::vector<Family> m_families;
  std::map<std::string, uint32_t> m_by_name;  // ASCII lower-cased
  std::map<uint32_t, std::vector<uint32_t>> m_fallbacks;
  uint64_t m_next_blob_id = 1;
  uint64_t m_changes = 0;
};

}  // namespace oskel
