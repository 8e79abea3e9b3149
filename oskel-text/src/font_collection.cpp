/*
 * Loads sfnt fonts from memory or mapped files and finds the face nearest to a wanted style.
 * Registration walks the faces of a blob, reads their names, styles and metrics, and groups them
 * into families under a lower-cased name; matching then filters one family by width, slant and
 * weight, in that order. The collection's face list owns the faces, families hold plain pointers
 * to them, and faces share their blob. A family id is a position in the family list.
 */
#include "oskel-text/font_collection.h"

#include <hb-ot.h>
#include <hb.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cmath>

#include "oskel-text/font_tables.h"
#include "oskel-text/sfnt.h"

namespace oskel {

namespace {

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return out;
}

std::string face_name(hb_face_t* face, hb_ot_name_id_t id) {
  hb_language_t en = hb_language_from_string("en", -1);
  // The first call only measures. The size leaves out the terminator, hence the extra byte, and
  // the final resize drops it again: "Inter" measures 5, uses a buffer of 6 and ends at 5.
  unsigned int size = hb_ot_name_get_utf8(face, id, en, nullptr, nullptr);
  if (size == 0) return {};
  std::string out(size + 1, '\0');
  unsigned int len = size + 1;
  hb_ot_name_get_utf8(face, id, en, &len, out.data());
  out.resize(len);
  return out;
}

// Fills the face's style from OS/2, head and fvar, every read bounds-checked.
void read_style(FontFace& f) {
  ByteView file{f.blob()->bytes()};
  auto offset = sfnt_font_offset(file, f.index());
  if (!offset) return;
  // The head table is consulted only if OS/2 is absent, and weights or widths out of range leave
  // the face's defaults in place.
  if (auto os2 = sfnt_table(file, *offset, font_tag("OS/2"))) {
    if (auto w = os2->u16(4); w && *w >= 1 && *w <= 1000) f.weight_min = f.weight_max = float(*w);
    if (auto sel = os2->u16(62)) f.italic = (*sel & 0x0201) != 0;
    if (auto width = os2->u16(6); width && *width >= 1 && *width <= 9) f.width_class = *width;
  } else if (auto head = sfnt_table(file, *offset, font_tag("head"))) {
    if (auto mac = head->u16(44)) {
      f.italic = (*mac & 2) != 0;
      if (*mac & 1) f.weight_min = f.weight_max = 700;
    }
  }
  // Read last so that a weight axis replaces the single static weight; the min <= max test also
  // rejects an inverted or NaN range.
  if (auto fvar = read_fvar(f.blob()->bytes(), f.index())) {
    for (const FontAxis& a : fvar->axes) {
      if (a.tag == font_tag("wght") && a.min <= a.max) {
        f.weight_min = a.min;
        f.weight_max = a.max;
        f.has_weight_axis = true;
      }
    }
  }
}

// Needs the font scale to equal the units per em, which the constructor sets first, so the values
// come out in font units. Optional entries the font lacks keep their defaults.
void read_metrics(FontFace& f) {
  hb_font_t* font = f.hb_font();
  f.metrics.units_per_em = float(hb_face_get_upem(f.hb_face()));
  hb_font_extents_t ext{};
  hb_font_get_h_extents(font, &ext);
  f.metrics.ascent = float(ext.ascender);
  f.metrics.descent = float(-ext.descender);
  f.metrics.line_gap = float(ext.line_gap);
  hb_position_t cap = 0;
  if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_CAP_HEIGHT, &cap))
    f.metrics.cap_height = float(cap);
  hb_position_t strike = 0;
  if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_STRIKEOUT_OFFSET, &strike))
    f.metrics.strikeout_offset = float(strike);
  if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_STRIKEOUT_SIZE, &strike))
    f.metrics.strikeout_size = float(strike);
}

// Distance of a face's weight range from the wanted weight, in the order CSS
// font matching tries weights: smaller is preferred.
float weight_rank(const FontFace& f, float want, float* chosen) {
  if (want >= f.weight_min && want <= f.weight_max) {
    *chosen = want;
    return 0;
  }
  bool above = f.weight_min > want;
  float nearest = above ? f.weight_min : f.weight_max;
  *chosen = nearest;
  float d = std::fabs(nearest - want);
  // The added 1000 and 2000 form tiers, so direction outweighs distance: for 450, faces of 500,
  // 400 and 700 rank 50, 1050 and 2250.
  if (want >= 400 && want <= 500) {
    // Heavier up to 500 first, then lighter, then heavier beyond 500.
    if (above && nearest <= 500) return d;
    if (!above) return 1000 + d;
    return 2000 + d;
  }
  // Lighter goes first here: for 300, a face of 200 ranks 100 and one of 400 ranks 1100. From
  // above 500 the order is reversed.
  if (want < 400) return above ? 1000 + d : d;
  return above ? d : 1000 + d;
}

}  // namespace

// The view points into the moved-in vector, so m_owned has to be declared before m_bytes to be
// initialised first.
FontBlob::FontBlob(std::vector<uint8_t> owned, uint64_t id)
    : m_owned(std::move(owned)), m_bytes(m_owned), m_id(id) {}
// Borrowed bytes are not copied; the caller keeps them alive as long as the blob.
FontBlob::FontBlob(std::span<const uint8_t> borrowed, uint64_t id) : m_bytes(borrowed), m_id(id) {}
FontBlob::FontBlob(std::span<const uint8_t> mapped, uint64_t id, void* mapping)
    : m_mapping(mapping), m_bytes(mapped), m_id(id) {}
FontBlob::~FontBlob() {
  if (m_mapping) munmap(m_mapping, m_bytes.size());
}

std::shared_ptr<const FontBlob> FontBlob::map_file(const std::string& path, uint64_t id) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st {};
  void* map = MAP_FAILED;
  // An empty file is turned away because mmap fails for length zero; each failure leaves
  // MAP_FAILED in place and ends as null.
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    map = mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  // The mapping stays valid after the descriptor is closed.
  close(fd);
  if (map == MAP_FAILED) return nullptr;
  std::span<const uint8_t> bytes(static_cast<const uint8_t*>(map), size_t(st.st_size));
  return std::shared_ptr<const FontBlob>(new FontBlob(bytes, id, map));
}

// Takes over the caller's reference to face, which the destructor releases.
FontFace::FontFace(std::shared_ptr<const FontBlob> blob, uint32_t index, hb_face_t* face)
    : m_blob(std::move(blob)), m_index(index), m_face(face), m_font(hb_font_create(face)) {
  hb_font_set_scale(m_font, int(hb_face_get_upem(face)), int(hb_face_get_upem(face)));
  read_style(*this);
  read_metrics(*this);
}

FontFace::~FontFace() {
  hb_font_destroy(m_font);
  hb_face_destroy(m_face);
}

bool FontFace::has_glyph(uint32_t codepoint) const {
  hb_codepoint_t g = 0;
  // Glyph 0 is the missing-glyph shape, so it counts as not covered.
  return hb_font_get_nominal_glyph(m_font, codepoint, &g) && g != 0;
}

std::vector<uint32_t> FontCollection::register_blob(std::shared_ptr<const FontBlob> blob) {
  std::vector<uint32_t> ids;
  ByteView file{blob->bytes()};
  if (!sfnt_font_offset(file, 0)) return ids;  // neither a font nor a collection
  // The blob's bytes outlive HarfBuzz's view of them: the face holds the
  // shared blob.
  hb_blob_t* hb = hb_blob_create_or_fail(reinterpret_cast<const char*>(blob->bytes().data()),
                                         unsigned(blob->bytes().size()), HB_MEMORY_MODE_READONLY,
                                         nullptr, nullptr);
  if (!hb) return ids;
  unsigned count = hb_face_count(hb);
  for (unsigned i = 0; i < count; ++i) {
    if (!sfnt_font_offset(file, i)) continue;
    hb_face_t* face = hb_face_create(hb, i);
    if (!face || hb_face_get_glyph_count(face) == 0) {
      hb_face_destroy(face);
      continue;
    }
    // From here the face belongs to f, so skipping a nameless face below frees it without an
    // explicit destroy.
    auto f = std::make_unique<FontFace>(blob, i, face);
    // The typographic name comes first because it groups a whole family, while the older family
    // name may split off weights such as Light.
    std::string name = face_name(face, HB_OT_NAME_ID_TYPOGRAPHIC_FAMILY);
    if (name.empty()) name = face_name(face, HB_OT_NAME_ID_FONT_FAMILY);
    if (name.empty()) continue;
    f->family_name = name;
    std::string key = ascii_lower(name);
    auto it = m_by_name.find(key);
    uint32_t family;
    if (it == m_by_name.end()) {
      family = uint32_t(m_families.size());
      m_families.push_back({name, {}});
      m_by_name.emplace(key, family);
    } else {
      family = it->second;
    }
    f->family = family;
    // The raw pointer stays valid after the move below, since moving a unique_ptr does not move
    // the face.
    m_families[family].faces.push_back(f.get());
    m_faces.push_back(std::move(f));
    ids.push_back(family);
  }
  hb_blob_destroy(hb);
  // std::unique removes only neighbouring duplicates, so the ids are sorted first; a collection
  // with four weights of one family returns a single id.
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  if (!ids.empty()) ++m_changes;
  return ids;
}

// The top bit keeps these blob ids apart from ids without it, and the counter advances even when
// mapping fails.
std::vector<uint32_t> FontCollection::register_file(const std::string& path) {
  // Mapped, not read: a CJK collection is tens of megabytes and only a few
  // of its tables are ever touched.
  auto blob = FontBlob::map_file(path, m_next_blob_id++ | (1ull << 63));
  if (!blob) return {};
  return register_blob(std::move(blob));
}

std::optional<uint32_t> FontCollection::family_by_name(std::string_view name) const {
  auto it = m_by_name.find(ascii_lower(name));
  if (it == m_by_name.end()) return std::nullopt;
  return it->second;
}

void FontCollection::set_fallback_families(uint32_t script_tag, std::vector<uint32_t> families) {
  m_fallbacks[script_tag] = std::move(families);
  ++m_changes;
}

const std::vector<uint32_t>* FontCollection::fallback_families(uint32_t script_tag) const {
  auto it = m_fallbacks.find(script_tag);
  return it == m_fallbacks.end() ? nullptr : &it->second;
}

std::optional<FontMatch> FontCollection::match_in_family(uint32_t family, bool italic,
                                                         float weight) const {
  if (family >= m_families.size()) return std::nullopt;
  const auto& faces = m_families[family].faces;
  if (faces.empty()) return std::nullopt;
  // Width first, asked for normal: a family's condensed faces (which name
  // tables often file under the plain family) stand in only when it has
  // nothing nearer; narrower goes before wider, as in CSS.
  const auto width_rank = [](const FontFace* f) {
    // Class 5 ranks 0, classes 4 down to 1 rank 1 to 4, and 6 to 9 rank as themselves, so a
    // narrower face beats a wider one.
    return f->width_class <= 5 ? 5 - f->width_class : f->width_class;
  };
  const int width = width_rank(*std::min_element(
      faces.begin(), faces.end(),
      [&](const FontFace* a, const FontFace* b) { return width_rank(a) < width_rank(b); }));
  // Then style: faces of the wanted style when the family has any.
  bool have_style = std::any_of(faces.begin(), faces.end(), [&](const FontFace* f) {
    // Slant is judged only among faces of the chosen width, so an upright normal face wins over an
    // italic condensed one even when italic is wanted.
    return width_rank(f) == width && f->italic == italic;
  });
  FontMatch best;
  float best_rank = INFINITY;
  for (const FontFace* f : faces) {
    if (width_rank(f) != width) continue;
    if (have_style && f->italic != italic) continue;
    float chosen = weight;
    float rank = weight_rank(*f, weight, &chosen);
    // Strictly less, so the face registered first wins a tie.
    if (rank < best_rank) {
      best_rank = rank;
      best = {f, chosen, italic && !f->italic};
    }
  }
  return best;
}

// The first family that yields a match wins, even if a later one has a closer weight, so the
// caller's order is the priority.
std::optional<FontMatch> FontCollection::query(std::span<const uint32_t> families, bool italic,
                                               float weight) const {
  for (uint32_t family : families)
    if (auto m = match_in_family(family, italic, weight)) return m;
  return std::nullopt;
}

}  // namespace oskel
