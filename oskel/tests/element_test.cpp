/*
 * Builds elements through chained calls and reads back the fields, styles and shared records they
 * leave. A builder takes a temporary or moved element and passes it on, so a named element is
 * changed by moving it through a call and assigning the result. Text, extras and props are counted
 * records that a plain element lacks; a write copies a record that has another holder and
 * otherwise changes it in place. A style stays compact while its values fit and uses an expanded
 * form when they do not. Many tests therefore check that a record or an expansion is absent, as
 * well as checking values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "oskel/view.h"

namespace oskel {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Element, NewElementIsAPlainGroupWithoutRecords) {
  Element e;
  EXPECT_EQ(e.kind, "group");
  EXPECT_FALSE(e.key_text);
  EXPECT_EQ(e.opacity_value, 1.0f);
  EXPECT_EQ(e.style.size_unit(kWidth), SizeUnit::automatic);
  EXPECT_EQ(e.style.size_unit(kHeight), SizeUnit::automatic);
  // These are the raw packed fields, so a change to the packing or to an element's defaults shows
  // up here.
  EXPECT_EQ(e.style.units, 0x0AAA);
  EXPECT_EQ(e.style.padding_left, 0);
  EXPECT_EQ(e.style.box, 0x00);
  EXPECT_EQ(e.style.flags, 0x08);
  EXPECT_EQ(e.style.align_self, 0xFF);
  EXPECT_EQ(e.style.flex_shrink, 0);
  EXPECT_FALSE(e.text || e.extras || e.props || e.callbacks);
  EXPECT_EQ(e.background_color, kTransparent);
  EXPECT_EQ(e.border_width, 0);
}

// The element starts relative and unshrinking, a fresh layout node static and
// shrinking; each keeps its own rule through expansion and compression.
TEST(Element, StartsFromItsOwnStyleDefaultsNotTheLayoutNodes) {
  const ExpandedStyle element = layout_style_expand(Element().style);
  EXPECT_EQ(element.position, kiv::flex::Position::relative);
  EXPECT_EQ(element.flex_shrink, 0.0f);
  EXPECT_FALSE(element.align_self.has_value());
  const ExpandedStyle node = layout_style_expand(LayoutStyle());
  EXPECT_EQ(node.position, kiv::flex::Position::static_);
  EXPECT_EQ(node.flex_shrink, 1.0f);

  // The margin of 3 forces the expanded form and the margin of 0 brings the compact one back, so
  // both conversions run. The result has to match a new element in every compact field.
  Element round_trip = Element().margin_top(3).margin_top(0);
  ASSERT_TRUE(round_trip.style.is_compact());
  EXPECT_TRUE(layout_style_compact_equal(round_trip.style, Element().style));
}

TEST(Element, ATreeReadsLikeTheView) {
  struct Note {
    std::string id, title;
    bool pinned;
  };
  const std::vector<Note> notes = {{"n1", "Groceries", true}, {"n2", "Call Ana", false}};
  const Color palette[12] = {};
  Element list = Element().key("notes").column().gap(4).padding(8);
  for (const Note& note : notes) {
    // The child call consumes the list, so the result must be assigned back before the next round.
    list = std::move(list).child(
        Element()
            .key(note.id)
            .height(28)
            .padding_x(8)
            .gap(6)
            .align_items(AlignKeyword::center)
            .radius(6)
            .cursor(CursorKind::Pointer)
            .push_child(note.pinned ? std::optional(icon_element("lucide-pin", 12)) : std::nullopt)
            .child(text_element(note.title).truncate().color(palette[3])));
  }
  ASSERT_EQ(list.children.size(), 2u);
  const Element& first = list.children[0];
  EXPECT_EQ(first.key_text, "n1");
  ASSERT_EQ(first.children.size(), 2u);
  EXPECT_EQ(first.children[0].kind, "icon");
  EXPECT_EQ(first.children[1].text->text, "Groceries");
  EXPECT_TRUE(first.children[1].text->truncate);
  // The second note is not pinned, so push_child received no element and added none; only the text
  // is there.
  EXPECT_EQ(list.children[1].children.size(), 1u);
  EXPECT_EQ(first.style.height, 28);
  EXPECT_EQ(first.style.size_unit(kHeight), SizeUnit::points);
  EXPECT_EQ(half_value(first.style.gap_width), 6);
  EXPECT_TRUE(first.style.is_compact());
}

TEST(Element, ReassigningAChainToItsOwnVariableKeepsTheElement) {
  Element e = Element().key("k").child(text_element("a"));
  // The chain reads from the same variable it is assigned to. If the call returns a reference to
  // e, a move assignment that cleared its target first would lose the key and the child.
  e = std::move(e).opacity(0.4f);
  EXPECT_EQ(e.key_text, "k");
  EXPECT_EQ(e.opacity_value, 0.4f);
  EXPECT_EQ(e.children.size(), 1u);
}

TEST(Element, ChangeThroughOneHolderNeverShowsThroughAnother) {
  Element e = text_element("hello").color({1, 0, 0, 1});
  // This second holder is what forces the next colour change to copy the record; with a single
  // holder it would be written in place.
  Rc<ElementText> retained = e.text;  // what a retained node keeps
  e = std::move(e).color({0, 1, 0, 1});
  EXPECT_EQ(retained->color, (Color{1, 0, 0, 1}));
  EXPECT_EQ(e.text->color, (Color{0, 1, 0, 1}));
  EXPECT_FALSE(e.text.same_as(retained));
  // The element has let go of the old record, which leaves this test's variable as its only
  // holder.
  EXPECT_EQ(retained.strong_count(), 1u);
}

// Props come from the defaults on first change, and a record another holder
// keeps is copied before the change, which then shows only here.
TEST(Element, PropsAreMadeFromTheDefaultsAndCopiedBeforeAChange) {
  Element e;
  ASSERT_FALSE(e.props);
  ElementProps& made = props_make_mut_or_default(e);
  ASSERT_TRUE(e.props);
  EXPECT_EQ(made.disabled, default_props().disabled);
  EXPECT_EQ(made.cursor, default_props().cursor);
  made.disabled = true;
  EXPECT_FALSE(default_props().disabled);  // the template is never written

  Rc<ElementProps> retained = e.props;  // what a retained node keeps
  // The call sees two holders and gives the element a copy. The earlier reference, made, still
  // points at the old record, so a reference from a make-mut call must not be used for writes
  // after the record has been shared and changed again.
  props_make_mut_or_default(e).disabled = false;
  EXPECT_TRUE(retained->disabled);
  EXPECT_FALSE(e.props->disabled);
  EXPECT_FALSE(e.props.same_as(retained));

  // A record of its own changes in place.
  const ElementProps* own = &*e.props;
  EXPECT_EQ(&props_make_mut_or_default(e), own);
}

TEST(Element, TextLayoutFieldsAreCopiedOnWriteWithTheRecord) {
  Element e = text_element("b");
  auto source = std::make_shared<const std::string>("abc");
  {
    ElementText& t = element_text_make_mut(e.text);
    t.shared_source = SharedTextSource{source, 7};
    t.segment_key = 1;
    t.transform = TextTransform::Upper;
    t.border_spans.push_back(BorderSpan{0, 1, {1, 0, 0, 1}, 1});
  }
  Rc<ElementText> retained = e.text;
  // The block above ends the first reference before the record is shared. This call makes the
  // copy, and the writes below reach only the element's own record.
  ElementText& mine = element_text_make_mut(e.text);
  mine.segment_key = 2;
  mine.transform = TextTransform::None;
  mine.border_spans.clear();
  EXPECT_EQ(retained->segment_key, 1u);
  EXPECT_EQ(retained->transform, TextTransform::Upper);
  EXPECT_EQ(retained->border_spans.size(), 1u);
  // The source string itself is shared, never copied.
  EXPECT_EQ(mine.shared_source->text, retained->shared_source->text);
  // The three holders are the local variable, the retained record and the element's copy. A count
  // of three shows that copying the record copied the pointer and not the string.
  EXPECT_EQ(source.use_count(), 3);
}

TEST(Element, AUniqueRecordChangesInPlace) {
  Element e = text_element("x");
  const ElementText* before = e.text.get();
  e = std::move(e).color({0, 0, 1, 1});
  EXPECT_EQ(e.text.get(), before);
}

// Props are the one record the accessor makes: an element without them
// gets the default with only the written field changed.
TEST(Element, WritingPropsOfAnElementWithoutThemStartsFromTheDefault) {
  Element e;
  ASSERT_FALSE(e.props);
  props_make_mut(e.props).cursor = CursorKind::Grab;
  ASSERT_TRUE(e.props);
  EXPECT_EQ(e.props->cursor.kind(), CursorKind::Grab);
  EXPECT_FALSE(e.props->on_press);
  EXPECT_EQ(e.props.strong_count(), 1u);
}

TEST(Rc, ARecordOnlyWeaklySeenIsMovedNotCloned) {
  // The copy constructor counts its calls, while a move keeps the vector's buffer. Together the
  // count and the buffer address tell a clone from a move.
  struct Counted {
    int copies = 0;
    std::vector<int> data{1, 2, 3};
    Counted() = default;
    Counted(const Counted& o) : copies(o.copies + 1), data(o.data) {}
    Counted(Counted&&) = default;
  };
  Rc<Counted> slot = make_rc<Counted>();
  const int* storage = slot->data.data();
  Weak<Counted> weak(slot);
  // There is one strong holder and a weak one. The value moves to a fresh record, so the weak
  // pointer expires instead of seeing the coming changes, and the new record starts with no weak
  // holders.
  Counted& mine = make_mut(slot);
  EXPECT_EQ(mine.copies, 0);
  EXPECT_EQ(mine.data.data(), storage);  // moved: the same buffer
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(slot.strong_count(), 1u);
  EXPECT_EQ(slot.weak_count(), 0u);

  Rc<Counted> other = slot;
  // Now two strong holders share the record, so the value must be cloned: the count becomes 1, and
  // slot is left as sole holder of the original.
  Counted& cloned = make_mut(other);
  EXPECT_EQ(cloned.copies, 1);
  EXPECT_EQ(slot.strong_count(), 1u);
}

TEST(Element, GapCompactOnlyWhenItsLowBitsAreZero) {
  Element compact = Element().gap(4);
  EXPECT_TRUE(compact.style.is_compact());
  EXPECT_EQ(half_value(compact.style.gap_height), 4);

  // 0.1 has no short binary form, so storing it compactly would change it; the style expands to
  // keep the exact float. A gap of 4 fits as it is.
  Element owned = Element().gap(0.1f);
  ASSERT_FALSE(owned.style.is_compact());
  EXPECT_EQ(owned.style.expanded->gap.width, Length::pt(0.1f));
  // Still owned: later sizes go through the expanded style and survive.
  owned = std::move(owned).size(10, 20);
  EXPECT_EQ(owned.style.expanded->size.width, Length::pt(10));
  // Back to a compact gap: the expansion is dropped.
  owned = std::move(owned).gap(2);
  EXPECT_TRUE(owned.style.is_compact());
  // The width was written while the style was expanded, so it must be carried back when the
  // expansion is dropped.
  EXPECT_EQ(owned.style.width, 10);
}

TEST(Element, MarginOfZeroKeepsTheStyleCompact) {
  EXPECT_TRUE(Element().margin_top(0).style.is_compact());
  // NaN is not zero, so it counts as a margin that needs the expanded form.
  EXPECT_FALSE(Element().margin_top(kNaN).style.is_compact());
  Element e = Element().margin_top(3);
  ASSERT_FALSE(e.style.is_compact());
  e = std::move(e).margin_top(0);
  EXPECT_TRUE(e.style.is_compact());
}

TEST(Element, AbsoluteWithoutInsetsOnlyChangesThePosition) {
  Element e = Element().absolute({}, {}, {}, {});
  EXPECT_TRUE(e.style.is_compact());
  EXPECT_EQ(e.style.position(), kiv::flex::Position::absolute);
  // An inset left out is automatic, not zero. The arguments do not begin with the top: it stays
  // automatic here although the first one is given.
  Element placed = Element().absolute(2.0f, {}, {}, 2.0f);
  ASSERT_FALSE(placed.style.is_compact());
  EXPECT_EQ(placed.style.expanded->inset.left, Length::pt(2));
  EXPECT_EQ(placed.style.expanded->inset.top, Length::automatic());
  EXPECT_EQ(placed.style.position(), kiv::flex::Position::absolute);
}

// Builders that would only restore a default leave a record-less element alone.
TEST(Element, DefaultRestoringBuildersMakeNoRecord) {
  struct Case {
    const char* name;
    Element (*build)();
  };
  const Case cases[] = {
      {"press scale 1", [] { return Element().press_scale(1.0f); }},
      {"press scale 0", [] { return Element().press_scale(0); }},
      {"press scale -1", [] { return Element().press_scale(-1); }},
      {"press scale inf", [] { return Element().press_scale(kInf); }},
      {"press scale NaN", [] { return Element().press_scale(kNaN); }},
      {"dash 4, 0", [] { return Element().dash(4, 0); }},
      {"transform origin centre", [] { return Element().transform_origin(0.5f, 0.5f); }},
      {"transform origin NaN", [] { return Element().transform_origin(kNaN, 0); }},
      {"hover delay 0", [] { return Element().hover_delay(0, 0, 0, 0); }},
      {"icon turn NaN", [] { return Element().icon_turn(kNaN); }},
      {"icon turn inf", [] { return Element().icon_turn(kInf); }},
      {"color without text or icon",
       [] {
         return Element().color({1, 0, 0, 1});
       }},
  };
  for (const Case& c : cases) {
    // A record filled with defaults would fail this as well, so each builder has to judge its
    // value before it asks for a record to write to.
    Element e = c.build();
    EXPECT_FALSE(e.props || e.extras || e.text || e.callbacks) << c.name;
  }
}

TEST(Element, BuildersClampOrSwitchOffBadValues) {
  Element dashed = Element().dash(4, 3);
  EXPECT_TRUE(dashed.extras->dash);
  // On an element that already has extras, the same call that made no record above must write to
  // it, or the old dash would stay on.
  dashed = std::move(dashed).dash(4, 0);
  EXPECT_FALSE(dashed.extras->dash);
  EXPECT_EQ(dashed.extras->dash_length, 0);

  Element pressed = Element().press_scale(0.96f);
  EXPECT_TRUE(pressed.props->press_scale_on);
  pressed = std::move(pressed).press_scale(kNaN);
  EXPECT_FALSE(pressed.props->press_scale_on);

  Element origin = Element().transform_origin(0.5f, 0.25f);
  EXPECT_EQ(origin.extras->transform_origin, (Point{0.5f, 0.25f}));
  // The centre is stored as no origin at all, so setting it clears the earlier one.
  origin = std::move(origin).transform_origin(0.5f, 0.5f);
  EXPECT_FALSE(origin.extras->transform_origin);

  // A turn, blur or scale that is not a number draws the element as if unset.
  EXPECT_EQ(Element().rotation(kNaN).rotation_value, 0);
  EXPECT_EQ(Element().blur(kInf).blur_value, 0);
  EXPECT_EQ(Element().blur(-2).blur_value, 0);
  EXPECT_EQ(Element().element_scale(kNaN).element_scale_value, 1);
  // A negative scale is a number and clamps to 0, unlike NaN, which counts as unset and gives 1.
  EXPECT_EQ(Element().element_scale(-1).element_scale_value, 0);
  EXPECT_EQ(*Element().extra_opacity(kNaN).extras->extra_opacity, 1);
  EXPECT_EQ(*Element().extra_opacity(3).extras->extra_opacity, 1);
  const Element gap = Element().shadow_gap();
  // The gap is an entry in the shadow list itself, marked by its presence value and fully
  // transparent.
  EXPECT_EQ(gap.extras->shadows.at(0).presence, kShadowGap);
  EXPECT_EQ(gap.extras->shadows.at(0).color.a, 0);

  EXPECT_EQ(Element().corner_radius(kNaN).extras->rounded_radius, 0);
  EXPECT_EQ(Element().corner_radius(-3).extras->rounded_radius, 0);
  // Each corner is repaired alone: NaN and -1 become 0 while 2 and 9 stay. The single radius
  // beside them takes the largest, 9.
  Element radii = Element().corner_radii({2, kNaN, 9, -1});
  EXPECT_EQ(radii.extras->corner_radii, (CornerRadii{2, 0, 9, 0}));
  EXPECT_EQ(radii.extras->rounded_radius, 9);
  EXPECT_EQ(radii.extras->rounded_shape, 1u);

  Element delayed = Element().presence_delay(-1);
  ASSERT_TRUE(delayed.extras);
  EXPECT_EQ(delayed.extras->presence_delay, 0);

  // A growth spring is only stepped frames later: a bad one falls back to
  // the default instead of stopping the program there.
  EXPECT_EQ(Element().growth({kNaN, 1.5f, GrowthMode::uncompensated}).extras->growth,
            (GrowthSpec{0.3f, 0, GrowthMode::uncompensated}));
  // Both spring numbers fall back while the mode the caller gave is kept, as the uncompensated
  // case above shows. Here that mode is the default one, so the whole value equals a default spec.
  EXPECT_EQ(Element().growth({-1, kInf, GrowthMode::compensated}).extras->growth, (GrowthSpec{}));
  EXPECT_EQ(Element().growth({0.5f, 0.2f, GrowthMode::compensated}).extras->growth,
            (GrowthSpec{0.5f, 0.2f, GrowthMode::compensated}));

  // Each delay is a pair of seconds and nanoseconds: 80,000,000 nanoseconds in becomes 0.08
  // seconds, and 160,000,000 out becomes 0.16.
  Element hover = Element().hover_delay(0, 80'000'000, 0, 160'000'000);
  EXPECT_FLOAT_EQ(hover.props->hover_delay_in, 0.08f);
  EXPECT_FLOAT_EQ(hover.props->hover_delay_out, 0.16f);
}

TEST(Element, CursorIsNoneUntilAKindIsGiven) {
  EXPECT_TRUE(default_props().cursor.is_none());
  EXPECT_EQ(default_props().cursor.kind(), std::nullopt);
  const Element e = Element().cursor(CursorKind::ColResize);
  EXPECT_EQ(e.props->cursor.kind(), CursorKind::ColResize);
  EXPECT_FALSE(e.props->cursor == CursorValue::none());
}

TEST(Element, FocusBuildersSetTheirFlagBytes) {
  // The fifth byte is the focus option, the seventh the ring off.
  Element e = Element().focus_option(true).no_focus_ring();
  EXPECT_TRUE(e.callbacks->focus_flags.group_default);
  EXPECT_EQ(e.callbacks->focus_flags.bytes(),
            (std::array<std::uint8_t, 9>{0, 0, 0, 0, 1, 0, 1, 0, 0}));
  e = std::move(e).focus_ring({0, 0, 1, 1}, 2, 0).focus_option(false);
  EXPECT_EQ(e.callbacks->focus_flags, FocusFlags{});
  EXPECT_TRUE(e.callbacks->focus_ring.has_value());

  // The first and third bytes from a bool, the fourth and ninth set to 1.
  Element further = Element().focusable().default_button().focus_group().follow_focus();
  EXPECT_EQ(further.callbacks->focus_flags.bytes(),
            (std::array<std::uint8_t, 9>{1, 0, 1, 1, 0, 0, 0, 0, 1}));
  // Only the two flags given false are cleared; the bytes for the group and for following focus
  // keep their 1.
  further = std::move(further).focusable(false).default_button(false);
  EXPECT_EQ(further.callbacks->focus_flags.bytes(),
            (std::array<std::uint8_t, 9>{0, 0, 0, 1, 0, 0, 0, 0, 1}));
  EXPECT_FALSE(further.callbacks->focus_value.has_value());
  const Element value = element_focus_value(Element(), {0.5f, 0, 1, 0.1f});
  ASSERT_TRUE(value.callbacks->focus_value.has_value());
  EXPECT_EQ(*value.callbacks->focus_value, (std::array<float, 4>{0.5f, 0, 1, 0.1f}));
}

TEST(Element, BorderClearsTheBorderOverride) {
  // The dash is here only to create the extras record, so that there is a place to put the
  // override.
  Element e = Element().dash(4, 3);
  make_mut(e.extras).border_override = Color{1, 0, 0, 1};
  // Without the clearing, the red override would outlast the border that was set after it.
  e = std::move(e).border({0, 0, 0, 1}, 1);
  EXPECT_FALSE(e.extras->border_override);
  EXPECT_EQ(e.border_width, 1);
}

TEST(Element, OnPressMakesAGroupAButtonAndLeavesOtherKinds) {
  EventHandler h([](const StateAccess&, HandlerContext&, Point) { return true; });
  EXPECT_EQ(Element().on_press(h).kind, "button");
  EXPECT_EQ(text_element("t").on_press(h).kind, "text");
  Element e = Element().on_press(h);
  EXPECT_TRUE(e.props->on_press.same_as(h));
  // The temporaries of the two checks above are gone by now, so the count is this variable plus
  // the element's props. Giving a handler to an element shares it.
  EXPECT_EQ(h.use_count(), 2u);
}

TEST(Element, ChildrenCarryTheSubtreeFlagAndDropTheContentsCache) {
  Element flagged;
  flagged.subtree_flag = 1;
  Element parent;
  parent.contents_cache = make_rc<ContentsCache>();
  // Even a push without an element drops the cache, so the cache never has to be compared with the
  // list of children.
  parent = std::move(parent).push_child(std::nullopt);
  EXPECT_FALSE(parent.contents_cache);
  EXPECT_TRUE(parent.children.empty());
  EXPECT_EQ(parent.subtree_flag, 0);
  // The plain child leaves the flag at 0 and the flagged one raises it to 1.
  parent = std::move(parent).child(Element()).child(std::move(flagged));
  EXPECT_EQ(parent.subtree_flag, 1);
}

TEST(Element, TruncateLetsPlainTextShrinkAndLeavesTextBoxesAlone) {
  Element text = text_element("long title").wrap();
  element_text_make_mut(text.text).max_lines = 3;
  text = std::move(text).truncate_fade().truncate();
  EXPECT_TRUE(text.text->truncate);
  EXPECT_FALSE(text.text->wrap);
  // Truncation is the one way the text is cut: the line limit and fade
  // truncation are cleared.
  EXPECT_EQ(text.text->max_lines, 0u);
  EXPECT_FALSE(text.text->truncate_fade);
  // A flex item must be allowed to shrink and also have a minimum width of 0, because an automatic
  // minimum would hold it at the width of its content and nothing would be cut.
  EXPECT_EQ(half_value(text.style.flex_shrink), 1.0f);
  EXPECT_EQ(text.style.min_width, 0);
  EXPECT_EQ(text.style.size_unit(kMinWidth), SizeUnit::points);

  // An untouched box is the reference, so the checks below hold whatever shrink and units a text
  // box starts with.
  Element box = text_box_element(edit_model_from_str("abc"), TextStyle{});
  Element truncated = text_box_element(edit_model_from_str("abc"), TextStyle{}).truncate();
  EXPECT_FALSE(truncated.text->truncate);
  EXPECT_EQ(truncated.style.flex_shrink, box.style.flex_shrink);
  EXPECT_EQ(truncated.style.units, box.style.units);
}

TEST(Element, TooltipWithShortcutJoinsWithTwoSpaces) {
  Element e;
  // Set beforehand so that the check can see the builder clear it.
  e.tooltip_flag = 1;
  e = std::move(e).tooltip_with_shortcut("Copy", "Ctrl C");
  EXPECT_EQ(e.tooltip_text, "Copy  Ctrl C");
  EXPECT_EQ(e.tooltip_flag, 0);
}

TEST(Element, SpringTransitionKeepsTheExtrasFlagOnlyWhenAsked) {
  Element e;
  // With no extras there is no flag to clear, so none are made. The last call finds extras from
  // the one before and must write the 0.
  set_spring_transition(e, false, 0.2f, 0);
  EXPECT_EQ(e.layout_transition, (LayoutTransition{1, 0.2f, 0}));
  EXPECT_FALSE(e.extras);
  set_spring_transition(e, true, 0.3f, 0.15f);
  EXPECT_EQ(e.extras->layout_transition_flag, 1);
  set_spring_transition(e, false, 0.25f, 0);
  EXPECT_EQ(e.extras->layout_transition_flag, 0);
}

TEST(Element, ShapeContentNeedsAPath) {
  VectorShape shape;
  shape.items.emplace_back(FilledPath{{{0, 0}, {1, 0}, {0, 1}}, kWhite});
  Element img = image_element(shape);
  EXPECT_EQ(img.kind, "image");
  EXPECT_TRUE(img.extras->shape_content);
  // An empty shape removes the content from an element that has some; on one without extras it
  // creates nothing.
  img = std::move(img).shape_content(VectorShape{});
  EXPECT_FALSE(img.extras->shape_content);
  EXPECT_FALSE(Element().shape_content(VectorShape{}).extras);
}

TEST(Element, CloneSharesRecordsAndCopiesChildren) {
  Element e = Element().key("a").dash(4, 3).child(text_element("x"));
  Element copy = e.clone();
  EXPECT_TRUE(copy.extras.same_as(e.extras));
  EXPECT_EQ(copy.children[0].text->text, "x");
  // The dash change first copies the extras shared with e, which therefore keeps its length of 4.
  copy = std::move(copy).dash(5, 3);
  EXPECT_EQ(e.extras->dash_length, 4);
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(Element, AssigningAChildToItsParentKeepsTheChild) {
  Element e = Element().key("outer").child(Element().key("inner").child(text_element("x")));
  // The source lives inside the target's own list of children. The assignment has to take the
  // child's contents out before it destroys that list, or it would read a destroyed element.
  e = std::move(e.children[0]);
  EXPECT_EQ(e.key_text, "inner");
  ASSERT_EQ(e.children.size(), 1u);
  EXPECT_EQ(e.children[0].text->text, "x");
}

TEST(Element, AnyPointerSlotTakesATypedHandler) {
  struct Drag {
    float dx = 0;
  };
  // The member pointer chooses which handler slot to fill, and the type argument says which state
  // the handler expects. The lambda returns nothing, yet the stored handler reports true once it
  // has run.
  Element e = Element().on<Drag>(&ElementProps::on_drag,
                                 [](Drag& d, HandlerContext&, Point p) { d.dx += p.x; });
  Drag state;
  HandlerContext cx;
  // The access refers to the local state instead of copying it, so the handler's change can be
  // read from there.
  StateAccess access{state_ref(state), {}, {Point{3, 0}}, &cx};
  EXPECT_TRUE(e.props->on_drag(access, cx, {3, 0}));
  EXPECT_EQ(state.dx, 3);
  EXPECT_EQ(e.kind, "group");  // only a press makes a button
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(ScrollBoxLines, IsSizedInTheChildsTextLines) {
  struct Case {
    uint32_t min, max;
    float low, high;
  };
  // Size 16 text: lines of 20 points.
  for (const Case c : {Case{0, 0, 20, 20}, Case{2, 5, 40, 100}, Case{4, 1, 80, 80}}) {
    // A minimum of 0 counts as one line, so 0 and 0 give 20 and 20. A maximum below the minimum is
    // raised to it: 4 and 1 give 80 for both.
    const Element box = scroll_box_lines(text_element("a").font_size(16), c.min, c.max);
    const kiv::flex::Style style = layout_style_expand(box.style);
    EXPECT_EQ(style.min_size.height.value, c.low) << c.min;
    EXPECT_EQ(style.max_size.height.value, c.high) << c.max;
    EXPECT_EQ(box.key_text, std::optional<std::string>("scroll"));
    EXPECT_EQ(box.extras->scroll_mode, ScrollMode::plain);
  }
  // A child without text has no line height to multiply, so the limit comes out as 0.
  const Element empty = scroll_box_lines(Element(), 3, 4);
  EXPECT_EQ(layout_style_expand(empty.style).max_size.height.value, 0);
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(Element, SelectableTextTakesTheIBeamUnlessItChoseACursor) {
  struct Case {
    const char* name;
    std::optional<CursorKind> cursor;
    bool links;
    std::optional<CursorKind> expected;
  };
  const Case cases[] = {
      {"no cursor", std::nullopt, false, CursorKind::Text},
      {"the arrow chosen", CursorKind::Default, false, CursorKind::Default},
      {"a hand without links", CursorKind::Pointer, false, CursorKind::Pointer},
      {"a hand over linked text", CursorKind::Pointer, true, CursorKind::Text},
      {"a grab", CursorKind::Grab, true, CursorKind::Grab},
  };
  for (const Case& c : cases) {
    Element e = text_element("see the docs");
    // The cursor must be chosen before selectable is called, because that call looks at it and
    // decides whether to replace it.
    if (c.cursor) e = std::move(e).cursor(*c.cursor);
    // The link covers "docs", bytes 8..12. Only a hand together with links gives way to the
    // I-beam; a hand without links and a grab over links both stay.
    if (c.links)
      element_text_make_mut(e.text).links.push_back(TextSpan{"https://a.b", {}, "link", 8, 12});
    e = std::move(e).selectable();
    EXPECT_TRUE(e.text->selectable) << c.name;
    ASSERT_TRUE(e.props) << c.name;
    EXPECT_EQ(e.props->cursor.kind(), c.expected) << c.name;
  }
  // Switching off leaves the cursor alone.
  Element off = text_element("x").selectable().selectable(false);
  EXPECT_FALSE(off.text->selectable);
  EXPECT_EQ(off.props->cursor.kind(), CursorKind::Text);
}

// A new text selects in white at 20 %; a view gives its own wash, which a
// text box keeps through its binding when its text is made again.
TEST(Element, SelectionColourStartsWhiteAtAFifthAndTakesTheViewsWash) {
  const Color white_fifth{1.0f, 1.0f, 1.0f, 0.2f};
  EXPECT_EQ(text_element("x").text->edit_colors.selection, white_fifth);
  const Color wash{0.2f, 0.4f, 0.8f, 0.25f};
  Element plain = text_element("x").selectable().selection_color(wash);
  EXPECT_EQ(plain.text->edit_colors.selection, wash);
  Element box = text_box_element(edit_model_from_str("y"), TextStyle{});
  EXPECT_EQ(box.text->edit_colors.selection, white_fifth);
  box = std::move(box).selection_color(wash);
  ASSERT_TRUE(box.edit_binding);
  EXPECT_EQ(box.edit_binding->edit_colors.selection, wash);
  // This makes the box's text again from its binding. A colour written only to the text would be
  // lost here, which is why the builder has to store it in the binding too.
  element_sync_edit_text(box);
  EXPECT_EQ(box.text->edit_colors.selection, wash);
}

TEST(Element, SelectableLeavesElementsWithoutPlainTextUnchanged) {
  Element group = Element().selectable();
  EXPECT_FALSE(group.text);
  EXPECT_FALSE(group.props);
  Element box = text_box_element(EditModel{}, TextStyle{});
  // The state before the call is recorded instead of assumed, so the test holds whether or not a
  // text box starts with props or selectable text.
  const CursorValue before = box.props ? box.props->cursor : CursorValue::none();
  const bool was_selectable = box.text && box.text->selectable;
  box = std::move(box).selectable();
  EXPECT_EQ(box.text && box.text->selectable, was_selectable);
  EXPECT_EQ(box.props ? box.props->cursor : CursorValue::none(), before);
  Element hidden = text_element("secret");
  element_text_make_mut(hidden.text).secure = true;
  hidden = std::move(hidden).selectable();
  EXPECT_FALSE(hidden.text->selectable);
  // The refusal comes before any cursor is set, so no props record is made either.
  EXPECT_FALSE(hidden.props);
}

}  // namespace
}  // namespace oskel

namespace oskel {
namespace {

TEST(Element, APresenceDelayKeepsOnlyFiniteTimesAboveZeroAndItsOwnRecord) {
  const float inf = std::numeric_limits<float>::infinity();
  // Refused values are stored as 0 instead of skipping the call, so the extras record exists and
  // can be read here. Infinity is refused although it is above zero.
  for (const float refused : {-1.0f, -0.0f, std::nanf(""), inf, -inf})
    EXPECT_EQ(element_presence_delay(Element(), refused).extras->presence_delay, 0) << refused;
  Element first = element_presence_delay(Element(), 0.12f);
  EXPECT_EQ(first.extras->presence_delay, 0.12f);
  // The last call wins, and a copy sharing the record keeps its own delay.
  Element second;
  // Sharing the record by hand sets up the case in which the next call must copy before it writes;
  // otherwise the first element's delay would turn into 0.3 as well.
  second.extras = first.extras;
  second = element_presence_delay(std::move(second), 0.3f);
  EXPECT_EQ(second.extras->presence_delay, 0.3f);
  EXPECT_EQ(first.extras->presence_delay, 0.12f);
}

}  // namespace
}  // namespace oskel
