/*
 * Builds a TextSystem from caller fonts, built-in faces and font files found on disk, then
 * resolves a selector, slant and weight to a font, its hidden axes and its tracking curve. A query
 * runs from selector to family names to collection ids to a match, with results cached in the
 * TextSystem. Two pieces of state live outside it: the font configuration, global under a mutex
 * unless the thread holds its own, and the thread's default lists. Both count generations, so a
 * holder can tell it is stale by comparing numbers. New lists reach an existing TextSystem through
 * set_default_families, which also empties the shaped caches.
 */
#include "oskel-text/text_system.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include "oskel-text/builtin_fonts.h"
#include "oskel-text/font_discovery.h"
#include "oskel-text/style_settings.h"

namespace oskel {

namespace {

// Each TextSystem remembers the generation it last took over; a difference means the pair may have
// changed since.
struct TextDefaults {
  uint64_t generation = 0;
  std::optional<std::pair<std::string, std::string>> pair;
};

thread_local TextDefaults t_defaults;

std::mutex g_font_state_mutex;
SharedFontState g_font_state;
// While engaged, this replaces g_font_state for the current thread, and needs no lock because no
// other thread sees it.
thread_local std::optional<SharedFontState> t_font_state;

const std::vector<std::string_view> kEastAsianFragments{
    "notosanscjk",    "notosanssc", "notosansjp",    "notosanstc",
    "notosanshk",     "notosanskr", "sourcehansans", "notoserifcjk",
    "sourcehanserif", "pingfang",   "hiragino",      "applesdgothicneo",
    "msyh",           "yugoth",     "meiryo",        "malgun",
    "msjh",           "wqy",        "wenquanyi",     "droidsansfallback",
    "sarasa",         "lxgw",       "ukai",          "uming",
    "simsun",         "applegothic"};

// Case-sensitive substring test. The space in " KR" makes it match a separate word, as in "Noto
// Sans KR", and not letters inside a name.
bool is_korean_family(std::string_view name) {
  for (std::string_view f : {"SD Gothic", "Malgun", " KR", "AppleGothic", "Nanum"})
    if (name.find(f) != std::string_view::npos) return true;
  return false;
}

// Compares contents, not addresses, so the same fonts loaded again at another address count as
// unchanged. A different order counts as a change.
bool same_data(const FontDataList& a, const std::vector<std::vector<uint8_t>>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].size() != b[i].size() || !std::equal(a[i].begin(), a[i].end(), b[i].begin()))
      return false;
  return true;
}

// Monospace names not computed yet become an empty list here, so a caller that needs them must run
// compute_system_monospace_names first.
FamilyContext family_context(const TextSystem& ts) {
  return {ts.system_monospace_names.value_or(std::vector<std::string>{}), ts.default_family_list};
}

// Empties every cache of shaped text; glyph caches stay.
void clear_shaped_caches(TextSystem& ts) {
  ts.layout_cache.clear();
  ts.layout_aliases.clear();
  ts.last_joined.clear();
  ts.shared_source_cache.clear();
  // These two caches are keyed by selector, and what a selector resolves to depends on the family
  // lists. tracking_curves is keyed by the face itself and can stay.
  ts.hidden_axes_cache.clear();
  ts.tracking_cache.clear();
  ts.prepared_runs.entries.clear();
  ts.prepared_runs.spare.reset();
  ts.prepared_runs.estimated_bytes = 0;
}

}  // namespace

size_t FontQueryKeyHash::operator()(const FontQueryKey& k) const {
  size_t h = std::hash<std::string>()(k.selector.name);
  // The shifts keep the fields apart: italic starts at bit 9 and the weight bits at bit 17. The
  // multiplication then spreads them over the whole word.
  h ^= (size_t(k.selector.kind) << 1) ^ (size_t(k.italic) << 9) ^ (size_t(k.weight_bits) << 17);
  return h * 0x9e3779b97f4a7c15ull;
}

// Changed bytes raise both generations, changed lists only the first, and equal input neither.
// From generation 3 and data_generation 1, new lists give 4 and 1; new bytes after that give 5 and
// 5.
void update_font_config(const FontDataList& font_data, const std::string& default_list,
                        const std::string& monospace_list, SharedFontState& r) {
  if (!r.set) {
    r.generation = r.data_generation = 1;
  } else if (!same_data(font_data, r.font_data)) {
    r.generation = r.data_generation = r.generation + 1;
  } else if (default_list == r.default_list && monospace_list == r.monospace_list) {
    return;
  } else {
    r.generation += 1;
  }
  r.set = true;
  r.font_data.clear();
  // The state owns copies of the bytes, so the next comparison does not depend on the caller's
  // memory. font_data must not point into r.font_data, which has just been cleared.
  for (auto d : font_data) r.font_data.emplace_back(d.begin(), d.end());
  r.default_list = default_list;
  r.monospace_list = monospace_list;
}

void update_font_config_texts(const std::string& default_list, const std::string& monospace_list,
                              SharedFontState& r) {
  // Without a configuration set by update_font_config there is nothing to amend. data_generation
  // stays put because the font bytes are the same.
  if (!r.set || (default_list == r.default_list && monospace_list == r.monospace_list)) return;
  r.generation += 1;
  r.default_list = default_list;
  r.monospace_list = monospace_list;
}

SharedFontState font_config() {
  if (t_font_state) return *t_font_state;
  std::lock_guard lock(g_font_state_mutex);
  // The returned copy is made before the lock is released, so the caller gets a consistent
  // snapshot.
  return g_font_state;
}

// Starts the thread's own state as a copy of whatever is current, be it an enclosing scope's or
// the global one. Saving the outer value first lets scopes nest.
ThreadFontState::ThreadFontState() : m_outer(t_font_state) {
  t_font_state = font_config();
}

ThreadFontState::~ThreadFontState() {
  // Changes made to the font state during the scope are dropped here. Scopes must end on their own
  // thread and in reverse order, or the wrong state comes back.
  t_font_state = std::move(m_outer);
}

bool names_ui_monospace(std::string_view list) {
  for (const FamilyEntry& e : parse_family_list(list))
    if (e.generic == GenericFamily::UiMonospace) return true;
  return false;
}

// Returns the families these files added, without duplicates and in first-seen order. The limit
// counts paths, including those already registered.
std::vector<uint32_t> register_font_files(TextSystem& ts, const std::vector<std::string>& paths,
                                          size_t limit) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < paths.size() && i < limit; ++i) {
    auto it = ts.font_files.find(paths[i]);
    if (it == ts.font_files.end()) {
      FontCollection& fc = ts.font_context.collection;
      size_t before = fc.family_count();
      std::vector<uint32_t> ids = fc.register_file(paths[i]);
      std::vector<uint32_t> added;
      // An id below the earlier count is a family that existed before this file. With 5 families
      // present, a file returning 2 and 5 records only 5.
      for (uint32_t id : ids)
        if (id >= before) added.push_back(id);
      // The path is stored even when it added no family, so the next call does not register the
      // file again.
      it = ts.font_files.emplace(paths[i], std::move(added)).first;
    }
    for (uint32_t id : it->second)
      if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(id);
  }
  return out;
}

std::vector<std::string> find_symbol_families(TextSystem& ts,
                                              const std::vector<std::string_view>& fragments,
                                              const std::vector<std::string_view>& names) {
  for (const std::string& path : find_font_files(fragments))
    ts.font_context.collection.register_file(path);
  std::vector<std::string> out;
  // The result follows the order of names, not the order in which files were found, so callers set
  // the preference through names.
  for (std::string_view n : names)
    if (ts.font_context.collection.family_by_name(n)) out.emplace_back(n);
  return out;
}

std::unique_ptr<TextSystem> text_system_new(const FontDataList& font_data,
                                            const std::string& default_list,
                                            const std::string& monospace_list) {
  // The configuration is recorded first, and the lock is released before the slower work of
  // registering fonts.
  if (t_font_state) {
    update_font_config(font_data, default_list, monospace_list, *t_font_state);
  } else {
    std::lock_guard lock(g_font_state_mutex);
    update_font_config(font_data, default_list, monospace_list, g_font_state);
  }
  auto ts = std::make_unique<TextSystem>();
  FontCollection& fc = ts->font_context.collection;

  std::vector<uint32_t> registered;
  // Each registration's families in ascending id order, blob after blob.
  const auto take = [&registered](std::vector<uint32_t> ids) {
    std::sort(ids.begin(), ids.end());
    registered.insert(registered.end(), ids.begin(), ids.end());
  };
  // The caller's fonts, else the built-in faces; either way shared, not copied.
  using Blobs = std::span<const std::span<const uint8_t>>;
  const Blobs blobs = font_data.empty() ? Blobs(builtin_inter_faces()) : Blobs(font_data);
  // Ids count up from 1 in list order. They must differ between blobs because font_tracking_curve
  // uses the blob id as part of its key. The bytes are not copied, so they must outlive the faces.
  uint64_t blob_id = 1;
  for (std::span<const uint8_t> data : blobs)
    take(fc.register_blob(std::make_shared<FontBlob>(data, blob_id++)));

  std::optional<uint32_t> default_id = fc.family_by_name(default_list);
  std::optional<uint32_t> mono_id = fc.family_by_name(monospace_list);
  std::vector<uint32_t> candidates;
  // Keeps first-seen order, which puts the registered fonts ahead of discovered files in the
  // fallback lists below.
  auto add_candidate = [&](uint32_t id) {
    if (id == default_id || id == mono_id) return;
    if (std::find(candidates.begin(), candidates.end(), id) == candidates.end())
      candidates.push_back(id);
  };
  for (uint32_t id : registered) add_candidate(id);
  for (uint32_t id : register_font_files(*ts, find_font_files(kEastAsianFragments), 16))
    add_candidate(id);
  if (!candidates.empty()) {
    std::vector<uint32_t> korean, others;
    for (uint32_t id : candidates)
      (is_korean_family(fc.family_name(id)) ? korean : others).push_back(id);
    // Hangul tries Korean families first, with the order inside both groups kept: candidates A,
    // Malgun Gothic, B become Malgun Gothic, A, B. The other scripts use the candidates as they
    // stand.
    std::vector<uint32_t> hangul = korean;
    hangul.insert(hangul.end(), others.begin(), others.end());
    for (std::string_view script : {"Hani", "Hira", "Kana", "Hang", "Bopo"})
      fc.set_fallback_families(font_tag(script), script == "Hang" ? hangul : candidates);
  }

  ts->symbol_families =
      find_symbol_families(*ts, {"dejavusans", "notosanssymbols", "notocoloremoji"},
                           {"DejaVu Sans", "Noto Sans Symbols2", "Noto Sans Symbols",
                            "DejaVu Sans Mono", "Noto Color Emoji"});
  for (const std::string& n : ts->symbol_families)
    if (n.find("Emoji") != std::string::npos) {
      ts->emoji_family = n;
      break;
    }
  ts->default_family_list = default_list;
  ts->monospace_family_list = monospace_list;
  ts->mentions_ui_monospace =
      names_ui_monospace(default_list) || names_ui_monospace(monospace_list);
  return ts;
}

std::unique_ptr<TextSystem> text_system_for_thread(const FontDataList& font_data,
                                                   const std::string& default_list,
                                                   const std::string& monospace_list) {
  // A pair set on this thread wins over the lists passed in; the font data is used either way.
  const auto& pair = t_defaults.pair;
  auto ts = pair ? text_system_new(font_data, pair->first, pair->second)
                 : text_system_new(font_data, default_list, monospace_list);
  // Marks the thread's defaults as taken over, so the next sync_text_defaults does not apply them
  // again.
  ts->defaults_generation = t_defaults.generation;
  return ts;
}

// Affects this thread only, and a TextSystem sees it at its next sync. Setting the same pair again
// leaves the generation alone, which spares that sync.
void set_text_defaults(const std::string& default_list, const std::string& monospace_list) {
  if (t_defaults.pair && t_defaults.pair->first == default_list &&
      t_defaults.pair->second == monospace_list)
    return;
  t_defaults.pair = {default_list, monospace_list};
  t_defaults.generation += 1;
}

// True means the lists really changed and the shaped caches were emptied. A newer generation whose
// pair equals the current lists still returns false.
bool sync_text_defaults(TextSystem& ts) {
  if (t_defaults.generation == ts.defaults_generation) return false;
  ts.defaults_generation = t_defaults.generation;
  if (!t_defaults.pair) return false;
  return set_default_families(ts, t_defaults.pair->first, t_defaults.pair->second);
}

bool text_defaults_changed(const TextSystem& ts) {
  return t_defaults.generation != ts.defaults_generation;
}

bool set_default_families(TextSystem& ts, const std::string& default_list,
                          const std::string& monospace_list) {
  // Returning early on equal lists keeps the shaped caches filled.
  if (default_list == ts.default_family_list && monospace_list == ts.monospace_family_list)
    return false;
  if (t_font_state) {
    update_font_config_texts(default_list, monospace_list, *t_font_state);
  } else {
    std::lock_guard lock(g_font_state_mutex);
    update_font_config_texts(default_list, monospace_list, g_font_state);
  }
  ts.default_family_list = default_list;
  ts.monospace_family_list = monospace_list;
  ts.mentions_ui_monospace = names_ui_monospace(default_list) || names_ui_monospace(monospace_list);
  // Cached layouts were shaped with families from the old lists, so keeping them would show the
  // old fonts.
  clear_shaped_caches(ts);
  return true;
}

const std::vector<std::string>& compute_system_monospace_names(TextSystem& ts) {
  // An empty result is stored too, so the search through font files runs once per TextSystem.
  if (ts.system_monospace_names) return *ts.system_monospace_names;
  std::vector<std::string> names;
  if (const auto& match = monospace_match()) {
    if (!match->path.empty() && !ts.font_files.contains(match->path)) {
      size_t before = ts.font_context.collection.family_count();
      std::vector<uint32_t> added;
      for (uint32_t id : ts.font_context.collection.register_file(match->path))
        if (id >= before) added.push_back(id);
      ts.font_files.emplace(match->path, std::move(added));
    }
    // The system's own match goes first and so ranks highest; the fixed names follow, without
    // repeating it.
    names.push_back(match->family);
  }
  register_font_files(
      ts, find_font_files({"dejavusansmono", "liberationmono", "notosansmono", "ubuntumono"}), 12);
  for (std::string_view n :
       {"DejaVu Sans Mono", "Liberation Mono", "Noto Sans Mono", "Ubuntu Mono"})
    if (std::find(names.begin(), names.end(), n) == names.end()) names.emplace_back(n);
  // This has to come after the registrations above, since they decide which names the collection
  // can resolve.
  std::erase_if(
      names, [&](const std::string& n) { return !ts.font_context.collection.family_by_name(n); });
  ts.system_monospace_names = std::move(names);
  return *ts.system_monospace_names;
}

std::vector<std::string> family_names_for(TextSystem& ts, const FamilySelector& selector) {
  // Finding these names registers font files, so it is done only when the selector or a list asks
  // for them. It must precede family_context, which copies the names.
  if (selector.kind == FamilyKind::SystemMonospace || ts.mentions_ui_monospace)
    compute_system_monospace_names(ts);
  FamilyContext cx = family_context(ts);
  std::vector<std::string> out;
  switch (selector.kind) {
    case FamilyKind::Default:
      return named_families(ts.default_family_list, cx);
    case FamilyKind::Monospace:
      return named_families(ts.monospace_family_list, cx);
    case FamilyKind::Named:
      // The requested family leads and the default list backs it up, so an unknown name still
      // finds a font.
      out.push_back(selector.name);
      for (std::string& n : named_families(ts.default_family_list, cx)) out.push_back(std::move(n));
      return out;
    case FamilyKind::SystemMonospace:
      out = cx.system_monospace;
      for (std::string& n : named_families(ts.monospace_family_list, cx))
        out.push_back(std::move(n));
      return out;
  }
  return out;
}

std::optional<FontMatch> query_font(TextSystem& ts, const FamilySelector& selector, uint8_t italic,
                                    float weight) {
  std::vector<uint32_t> ids;
  // Names the collection does not know drop out; the rest keep their order of preference.
  for (const std::string& n : family_names_for(ts, selector))
    if (auto id = ts.font_context.collection.family_by_name(n)) ids.push_back(*id);
  return ts.font_context.collection.query(ids, italic == 1, weight);
}

static FontQueryKey query_key(const FamilySelector& selector, uint8_t italic, float weight) {
  FontQueryKey k{selector, italic, 0};
  // family_names_for reads the name only for Named, so clearing it lets other selectors share one
  // cache entry whatever name they carry.
  if (k.selector.kind != FamilyKind::Named) k.selector.name.clear();
  // Comparing bits makes the key exact: 400.0f is 0x43C80000, and any other weight gets its own
  // entry.
  std::memcpy(&k.weight_bits, &weight, 4);
  return k;
}

SharedHiddenAxes hidden_axes_for(TextSystem& ts, const FamilySelector& selector, uint8_t italic,
                                 float weight) {
  FontQueryKey key = query_key(selector, italic, weight);
  auto it = ts.hidden_axes_cache.find(key);
  if (it != ts.hidden_axes_cache.end()) return it->second;
  std::vector<HiddenAxisSetting> settings;
  // Without a match the list stays empty, and that is cached as well. Holders of the shared
  // pointer keep their list after the cache is cleared.
  if (auto font = query_font(ts, selector, italic, weight))
    settings = hidden_axes_at_weight(font->face->blob()->bytes(), font->face->index(), weight);
  auto shared = std::make_shared<const std::vector<HiddenAxisSetting>>(std::move(settings));
  ts.hidden_axes_cache.emplace(std::move(key), shared);
  return shared;
}

std::optional<Rc<TrackingCurve>> font_tracking_curve(TextSystem& ts, const FontFace& face) {
  auto key = std::make_pair(face.blob()->id(), face.index());
  auto it = ts.tracking_curves.find(key);
  if (it != ts.tracking_curves.end()) return it->second;
  std::optional<Rc<TrackingCurve>> curve;
  if (auto c = read_tracking_curve(face.blob()->bytes(), face.index()))
    curve = make_rc<TrackingCurve>(std::move(*c));
  // A face without a curve is stored as an empty optional, so its tables are read once.
  ts.tracking_curves.emplace(key, curve);
  return curve;
}

// Two caches work in a row: this one by selector, then font_tracking_curve by face. After a change
// of lists only the first must be refilled; curves already read are reused.
std::optional<Rc<TrackingCurve>> tracking_curve_for(TextSystem& ts, const FamilySelector& selector,
                                                    uint8_t italic, float weight) {
  FontQueryKey key = query_key(selector, italic, weight);
  auto it = ts.tracking_cache.find(key);
  if (it != ts.tracking_cache.end()) return it->second;
  std::optional<Rc<TrackingCurve>> curve;
  if (auto font = query_font(ts, selector, italic, weight))
    curve = font_tracking_curve(ts, *font->face);
  ts.tracking_cache.emplace(std::move(key), curve);
  return curve;
}

}  // namespace oskel
