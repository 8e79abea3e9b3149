// When two keys are the same key: the same kind and the same payload, texts
// byte for byte (no case folding), whatever modifiers went with them.

#include <gtest/gtest.h>

#include "oskel/key_input.h"

namespace oskel {
namespace {

// Starts from a plain modifier key and fills in the two payload fields that the comparison has to
// look at. The code says which modifier it is, and pressed is stored as 1 or 0.
KeyValue modifier_key(uint8_t code, bool pressed) {
  KeyValue v = KeyValue::of(KeyKind::modifier);
  v.modifier = code;
  v.pressed = pressed ? 1 : 0;
  return v;
}

TEST(KeyValueEq, SameKindAndPayloadMakeTheSameKey) {
  // The two e-acute rows look alike on screen but differ in bytes, C3 A9 against 65 CC 81, so they
  // are different keys. A typed a and a command a hold the same letter and differ by kind.
  const struct {
    const char* what;
    KeyValue a, b;
    bool same;
  } cases[] = {
      {"a and A", KeyValue::typed("a"), KeyValue::typed("A"), false},
      {"two typed a", KeyValue::typed("a"), KeyValue::typed("a"), true},
      {"typed e-acute, composed and decomposed", KeyValue::typed("\xc3\xa9"),
       KeyValue::typed("e\xcc\x81"), false},
      {"a typed and a command a", KeyValue::typed("a"), KeyValue::command_key(U'a'), false},
      {"command a twice", KeyValue::command_key(U'a'), KeyValue::command_key(U'a'), true},
      {"command a and b", KeyValue::command_key(U'a'), KeyValue::command_key(U'b'), false},
      {"F1 and F2", KeyValue::function_key(1), KeyValue::function_key(2), false},
      {"a modifier down and up", modifier_key(3, true), modifier_key(3, false), false},
      {"a modifier down twice", modifier_key(3, true), modifier_key(3, true), true},
      {"two modifiers down", modifier_key(3, true), modifier_key(4, true), false},
      {"Enter twice", KeyValue::of(KeyKind::enter), KeyValue::of(KeyKind::enter), true},
      {"Enter and Escape", KeyValue::of(KeyKind::enter), KeyValue::of(KeyKind::escape), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(key_value_eq(c.a, c.b), c.same) << c.what;
    // Swapping the sides catches a comparison that looks at the payload of one side only.
    EXPECT_EQ(key_value_eq(c.b, c.a), c.same) << c.what;
  }
}

}  // namespace
}  // namespace oskel
