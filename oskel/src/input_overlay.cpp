#include "oskel/input_overlay.h"

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include "oskel-motion/presence_spec.h"
#include "oskel/constructors.h"

namespace oskel {

namespace {

struct OverlayLook {
  Color background, border, text;
  float shadow_alpha;
};

OverlayLook look_for(bool dark) {
  // Cubes of 0.22, 0.99 and 0.2, written out.
  if (dark) return {{0.010648f, 0.010648f, 0.010648f, 0.96f}, {1, 1, 1, 0.16f}, {1, 1, 1, 1}, 0.4f};
  return {{0.970299f, 0.970299f, 0.970299f, 0.96f},
          {0, 0, 0, 0.12f},
          {0.008f, 0.008f, 0.008f, 1},
          0.18f};
}

struct ColumnPlace {
  std::optional<float> left, right, top, bottom;
  AlignKeyword align;
};

ColumnPlace place_for(OverlayPlacement p) {
  switch (p) {
    case OverlayPlacement::bottom_left:
      return {24, {}, {}, 24, AlignKeyword::start};
    case OverlayPlacement::bottom_centre:
      return {0, 0, {}, 24, AlignKeyword::center};
    case OverlayPlacement::bottom_right:
      return {{}, 24, {}, 24, AlignKeyword::end};
    case OverlayPlacement::top_left:
      return {24, {}, 24, {}, AlignKeyword::start};
    case OverlayPlacement::top_centre:
      return {0, 0, 24, {}, AlignKeyword::center};
    case OverlayPlacement::top_right:
      return {{}, 24, 24, {}, AlignKeyword::end};
  }
  return {24, {}, {}, 24, AlignKeyword::start};
}

// Captions and ripples fade in and out alike; each lays a scale of its own
// over that fade.
PresenceSpec overlay_presence(float enter_scale, float exit_scale, bool exit_hidden) {
  PresenceSpec fade;
  fade.enter.opacity = 0;
  fade.exit.opacity = 0;
  PresenceSpec own;
  own.enter_duration = 0.3f;
  own.enter_bounce = 0;
  own.exit_duration = 0.24f;
  own.exit_bounce = 0;
  own.enter.scale = enter_scale;
  own.exit.scale = exit_scale;
  own.exit_hidden = exit_hidden ? 1 : 0;
  return presence_spec_layer(own, fade);
}

std::string keyed(std::string_view prefix, uint64_t id) {
  std::string key(prefix);
  key += std::to_string(id);
  return key;
}

}  // namespace

Element input_overlay_view(const OverlayContents& contents) {
  const OverlayLook look = look_for(contents.dark);
  const ColumnPlace place = place_for(contents.placement);

  Element column = Element()
                       .column()
                       .gap(8)
                       .absolute(place.left, place.top, place.right, place.bottom)
                       .align_items(place.align);
  for (const OverlayCaption& caption : contents.captions) {
    TextStyle style;
    style.font_size = 18;
    style.weight = 600;
    column = std::move(column).child(
        Element()
            .key(keyed("cap-", caption.id))
            .padding_x(12)
            .padding_y(6)
            .background(look.background)
            .border(look.border, 1)
            .radius(9)
            .drop_shadow({0, 0, 0, look.shadow_alpha}, 4, 14)
            .child(text_element(caption.text).font(std::move(style)).color(look.text))
            .presence(overlay_presence(0.85f, 1, false)));
  }

  Element layer = Element().fill().child(std::move(column));
  for (const OverlayRipple& ripple : contents.ripples) {
    layer = std::move(layer).child(Element()
                                       .key(keyed("ripple-", ripple.id))
                                       .absolute(ripple.point.x - 14, ripple.point.y - 14, {}, {})
                                       .size(28, 28)
                                       .radius(14)
                                       .background({0.125f, 0.125f, 0.125f, 0.3f})
                                       .border({1, 1, 1, 0.95f}, 2)
                                       .drop_shadow({0, 0, 0, 0.55f}, 0, 6)
                                       .presence(overlay_presence(0.4f, 2.2f, true)));
  }
  return layer;
}

std::string capitalize_first(std::string_view text) {
  if (text.empty()) return {};
  const int32_t length = static_cast<int32_t>(text.size());
  int32_t after_first = 0;
  UChar32 c;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), after_first, length, c);
  if (c < 0) c = 0xFFFD;

  icu::UnicodeString first(c);
  icu::UnicodeString upper = first;
  upper.toUpper(icu::Locale::getRoot());
  icu::UnicodeString round_trip = upper;
  round_trip.toLower(icu::Locale::getRoot());

  // The rest is lowered with the first character still in front, so that a
  // sigma ending a two-letter word ("ΑΣ") sees the letter before it and
  // becomes final; the first character lowers the same alone or in front.
  icu::UnicodeString whole = icu::UnicodeString::fromUTF8(icu::StringPiece(text));
  whole.toLower(icu::Locale::getRoot());
  icu::UnicodeString first_lower = first;
  first_lower.toLower(icu::Locale::getRoot());
  const icu::UnicodeString rest(whole, first_lower.length());

  std::string out;
  (round_trip == first ? upper : first).toUTF8String(out);
  rest.toUTF8String(out);
  return out;
}

}  // namespace oskel
