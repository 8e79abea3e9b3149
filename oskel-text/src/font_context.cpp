/*
 * Resolves requested font families to collection ids and builds HarfBuzz fonts for a face with
 * variation settings, caching both. Family lists are cached by a key string and dropped when the
 * collection's change counter moves. Shaping fonts are found by a hash of face address and
 * settings, and the cache owns them, so callers borrow the pointer. clear_caches empties both
 * maps.
 */
#include <hb-ot.h>
#include <hb.h>

#include <cstring>

#include "oskel-text/text_layout.h"

namespace oskel {

// Owns one reference to its hb_font_t and drops it on destruction. face and variations are kept so
// that a hash hit can be checked against the real request.
struct FontContext::FontEntry {
  hb_font_t* font = nullptr;
  const FontFace* face = nullptr;
  std::vector<VariationSetting> variations;
  std::vector<int16_t> coords;
  ~FontEntry() { hb_font_destroy(font); }
};

namespace {

// Installed families that stand for a generic keyword, best first.
const std::vector<std::string_view>& generic_names(GenericFamily g) {
  static const std::vector<std::string_view> kMono{"DejaVu Sans Mono", "Liberation Mono",
                                                   "Noto Sans Mono", "Noto Mono"};
  static const std::vector<std::string_view> kSerif{"DejaVu Serif", "Noto Serif",
                                                    "Liberation Serif"};
  static const std::vector<std::string_view> kSans{"Inter", "DejaVu Sans", "Noto Sans",
                                                   "Liberation Sans"};
  static const std::vector<std::string_view> kEmoji{"Noto Color Emoji"};
  static const std::vector<std::string_view> kMath{"Noto Sans Math", "STIX Two Math"};
  // A generic without a list here gets this empty one, so it adds no ids. The lists are static,
  // which keeps the returned references valid.
  static const std::vector<std::string_view> kNone{};
  switch (g) {
    case GenericFamily::Monospace:
    case GenericFamily::UiMonospace:
      return kMono;
    case GenericFamily::Serif:
    case GenericFamily::UiSerif:
      return kSerif;
    case GenericFamily::SansSerif:
    case GenericFamily::SystemUi:
    case GenericFamily::UiSansSerif:
    case GenericFamily::UiRounded:
      return kSans;
    case GenericFamily::Emoji:
      return kEmoji;
    case GenericFamily::Math:
      return kMath;
    default:
      return kNone;
  }
}

uint64_t mix64(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

}  // namespace

// Defaulted here, where FontEntry is a complete type, because destroying the cached unique_ptrs
// needs its destructor.
FontContext::FontContext() = default;
FontContext::~FontContext() = default;

// Pointers handed out by shaping_font dangle after this unless the caller took its own HarfBuzz
// reference.
void FontContext::clear_caches() {
  m_fonts.clear();
  m_family_ids.clear();
}

std::vector<uint32_t> FontContext::resolve_families(const FamilyList& list) {
  if (m_family_stamp != collection.change_counter()) {
    m_family_ids.clear();
    m_family_stamp = collection.change_counter();
  }
  std::string key;
  // The zero byte ends each entry, so the lists "ab", "c" and "a", "bc" get different keys. Adding
  // 1 keeps an enumerator of value 0 from looking like that terminator.
  for (const FamilyEntry& e : list) {
    key += e.generic ? std::string(1, char(1 + int(*e.generic))) : e.name;
    key.push_back('\0');
  }
  auto it = m_family_ids.find(key);
  if (it != m_family_ids.end()) return it->second;
  std::vector<uint32_t> ids;
  // Names the collection does not know are skipped silently; the ids keep the order of the
  // request.
  auto add = [&](std::string_view name) {
    if (auto id = collection.family_by_name(name)) ids.push_back(*id);
  };
  for (const FamilyEntry& e : list) {
    if (!e.generic) {
      add(e.name);
      continue;
    }
    for (std::string_view n : generic_names(*e.generic)) add(n);
  }
  m_family_ids.emplace(std::move(key), ids);
  return ids;
}

hb_font_t* FontContext::shaping_font(const FontFace* face,
                                     const std::vector<VariationSetting>& variations,
                                     std::vector<int16_t>* coords) {
  uint64_t h = reinterpret_cast<uintptr_t>(face);
  for (const VariationSetting& v : variations) {
    uint32_t bits;
    std::memcpy(&bits, &v.value, 4);
    h = mix64(mix64(h, v.tag), bits);
  }
  auto it = m_fonts.find(h);
  // Two requests can share a hash, so the face and settings are compared too. On a mismatch the
  // code below builds a new font, which replaces the old entry.
  if (it != m_fonts.end() && it->second->face == face && it->second->variations == variations) {
    *coords = it->second->coords;
    return it->second->font;
  }
  auto entry = std::make_unique<FontEntry>();
  entry->face = face;
  entry->variations = variations;
  entry->font = hb_font_create(face->hb_face());
  int upem = int(hb_face_get_upem(face->hb_face()));
  // With the scale equal to the units per em, shaping results come out in font units: a 500-unit
  // advance reads as 500.
  hb_font_set_scale(entry->font, upem, upem);
  if (!variations.empty()) {
    std::vector<hb_variation_t> hv;
    for (const VariationSetting& v : variations) hv.push_back({v.tag, v.value});
    hb_font_set_variations(entry->font, hv.data(), unsigned(hv.size()));
    unsigned n = 0;
    const int* c = hb_font_get_var_coords_normalized(entry->font, &n);
    // All-zero normalized coordinates mean the default instance. They are left out, so such a font
    // reports the same empty coords as one without variations.
    bool any = false;
    for (unsigned i = 0; i < n; ++i) any |= c[i] != 0;
    if (any)
      for (unsigned i = 0; i < n; ++i) entry->coords.push_back(int16_t(c[i]));
  }
  *coords = entry->coords;
  hb_font_t* font = entry->font;
  // The raw pointer is read before this move. On a hash collision the assignment destroys the
  // previous entry and its font.
  m_fonts[h] = std::move(entry);
  return font;
}

}  // namespace oskel
