// Word reveal as painted: the alpha of each word over time, and the glyphs a
// revealing text paints before and after its new words have arrived.

#include "motion/reveal_fade.h"

#include <gtest/gtest.h>

#include "commit_fixture.h"
#include "oskel-runtime/paint_build.h"

namespace oskel {
namespace {

TEST(RevealFade, EachByteTakesTheAlphaOfTheWordItBelongsTo) {
  const std::vector<std::pair<uint32_t, double>> arrivals{{4, 1.0}, {9, 2.0}};
  struct Case {
    uint32_t index;
    double now;
    float duration;
    float alpha;
  };
  const Case cases[] = {
      {0, 0.0, 0.5f, 1.0f},     // before the first word: already shown
      {4, 1.0, 0.5f, 0.0f},     // a word at its arrival
      {7, 1.25, 0.5f, 0.875f},  // half way: 1 - 0.5³
      {9, 1.25, 0.5f, 0.0f},    // the next word has not arrived
      {12, 9.0, 0.5f, 1.0f},    // long arrived
      {4, 0.99, 0.0f, 0.0f},    // no duration: hidden until it arrives,
      {4, 1.0, 0.0f, 1.0f},     // then shown at once
      {9, 1.0, -1.0f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.index << " at " << c.now);
    EXPECT_FLOAT_EQ(reveal_alpha({arrivals, c.now, c.duration}, c.index), c.alpha);
  }
}

std::vector<float> glyph_alphas(CommitFixture& f) {
  build_paint(f.window);
  std::vector<float> out;
  for (const Instance& i : f.window.paint.list.instances) {
    if (i.kind() == InstanceKind::glyph) out.push_back(i.fill.w);
  }
  return out;
}

TEST(RevealFade, NewWordsFadeInAfterTheTextThatWasThere) {
  CommitFixture f;
  std::string words = "one two";
  f.commit([&](Cx&) {
    Element t = text_element(words).key("t");
    make_mut(t.text).word_reveal_duration = 0.3f;
    return Element().key("root").fill().child(std::move(t));
  });
  EXPECT_EQ(glyph_alphas(f).size(), 6u);  // the first commit shows everything
  EXPECT_FALSE(reveal_upkeep(f.window));

  words = "one two three";
  f.commit();
  EXPECT_EQ(glyph_alphas(f), std::vector<float>(6, 1.0f));  // "three" has not arrived
  EXPECT_TRUE(reveal_upkeep(f.window));

  f.window.frame.frame_clock = 0.15;
  const std::vector<float> half = glyph_alphas(f);
  ASSERT_EQ(half.size(), 11u);
  EXPECT_FLOAT_EQ(half.back(), 0.875f);

  f.window.frame.frame_clock = 1.0;
  EXPECT_EQ(glyph_alphas(f), std::vector<float>(11, 1.0f));
  EXPECT_FALSE(reveal_upkeep(f.window));
  EXPECT_TRUE(f.window.moves.word_reveals.at(f.node("root/t").node_id).pending.empty());
}

// A revealing text is idle, and its node can be taken over unchanged, only
// once every word of that very text has faded in.
TEST(RevealFade, ATextIsIdleOnlyOnceEveryWordOfItsOwnTextHasFadedIn) {
  CommitFixture f;
  std::string words = "one two";
  f.commit([&](Cx&) {
    Element t = text_element(words).key("t");
    make_mut(t.text).word_reveal_duration = 0.3f;
    return Element().key("root").fill().child(std::move(t));
  });
  const NodeId id = f.node("root/t").node_id;
  const auto idle = [&] { return reveal_idle(f.window, id, f.node("root/t").text.get()); };
  EXPECT_TRUE(idle());  // the first commit shows it whole

  ElementText other = *f.node("root/t").text;
  other.text = "one two three";
  EXPECT_FALSE(reveal_idle(f.window, id, &other));      // not the text it was built for
  EXPECT_FALSE(reveal_idle(f.window, id + 1, &other));  // no record at all
  other.word_reveal_duration = -1;
  EXPECT_TRUE(reveal_idle(f.window, id + 1, &other));  // asks for no reveal
  EXPECT_TRUE(reveal_idle(f.window, id + 1, nullptr));

  words = "one two three";
  f.commit();
  EXPECT_FALSE(idle());  // "three" is on its way
  f.window.frame.frame_clock = 1.0;
  reveal_upkeep(f.window);
  EXPECT_TRUE(idle());
  // An idle text that grows still reveals its new words.
  words = "one two three four";
  f.commit();
  EXPECT_FALSE(idle());
  EXPECT_EQ(f.window.moves.word_reveals.at(id).pending.size(), 1u);
}

// Words still to come in a paused subtree do not keep the window drawing.
TEST(RevealFade, WordsOfAPausedTextWaitWithoutWakingTheWindow) {
  for (const float rate : {1.0f, 0.0f}) {
    SCOPED_TRACE(rate);
    CommitFixture f;
    std::string words = "one two";
    f.commit([&](Cx&) {
      Element t = text_element(words).key("t");
      make_mut(t.text).word_reveal_duration = 0.3f;
      return Element().key("root").fill().child(std::move(t).motion_rate(rate));
    });
    words = "one two three";
    f.commit();
    EXPECT_EQ(reveal_upkeep(f.window), rate > 0);
    EXPECT_FALSE(f.window.moves.word_reveals.at(f.node("root/t").node_id).pending.empty());
  }
}

// Boxes drawn under a span fade with the word the span starts at; a text
// that opts out of the fade paints every word whole as soon as it is there.
TEST(RevealFade, SpanBoxesFadeWithTheirFirstWordUnlessTheTextOptsOut) {
  for (const bool opt_out : {false, true}) {
    SCOPED_TRACE(opt_out ? "opted out" : "fading");
    CommitFixture f;
    std::string words = "one two";
    f.commit([&](Cx&) {
      Element t = text_element(words).key("t");
      ElementText& text = make_mut(t.text);
      text.word_reveal_duration = 0.3f;
      text.no_reveal_fade = opt_out;
      const Color red{1, 0, 0, 1};
      text.decorations.push_back({false, {}, 0, red, 0, 3, 0});
      if (words.size() > 8) text.decorations.push_back({false, {}, 0, red, 8, 13, 0});
      return Element().key("root").fill().child(std::move(t));
    });
    words = "one two three";
    f.commit();
    f.window.frame.frame_clock = 0.15;
    const std::vector<float> glyphs = glyph_alphas(f);
    std::vector<float> boxes;
    for (const Instance& i : f.window.paint.list.instances) {
      if (i.kind() != InstanceKind::glyph && i.fill.x > 0 && i.fill.y == 0)
        boxes.push_back(i.fill.w);
    }
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_FLOAT_EQ(boxes[0], 1.0f);
    EXPECT_FLOAT_EQ(boxes[1], opt_out ? 1.0f : 0.875f);
    ASSERT_EQ(glyphs.size(), 11u);
    EXPECT_FLOAT_EQ(glyphs.back(), opt_out ? 1.0f : 0.875f);
  }
}

}  // namespace
}  // namespace oskel
