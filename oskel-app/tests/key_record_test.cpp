/*
 * Checks the step from a host window's key event to the records the interface works with.
 * key_event_record takes the typed text out of the event into storage read through reveal, and
 * key_input_of combines an event with the held modifiers into a key value, or nothing when the key
 * has none. Small helpers build the events that a table of cases runs through.
 */
#include "oskel-app/key_record.h"

#include <gtest/gtest.h>

namespace oskel {
namespace {

TEST(KeyRecord, TheTypedTextMovesIntoWipingStorage) {
  kiv::window::KeyEvent event;
  event.pressed = true;
  event.text = std::string("a long enough secret text to live on the heap");
  input::KeyEvent record = key_event_record(event);
  ASSERT_TRUE(record.text);
  EXPECT_EQ(record.text->reveal(), "a long enough secret text to live on the heap");
  // A plain move from a std::optional leaves it engaged, so this holds only if the conversion also
  // resets the field.
  EXPECT_FALSE(event.text);

  kiv::window::KeyEvent release;
  EXPECT_FALSE(key_event_record(release).text);
}

namespace win = kiv::window;

win::KeyEvent press(win::LogicalKey logical, std::optional<std::string> text = std::nullopt) {
  win::KeyEvent e;
  e.pressed = true;
  e.logical_key = std::move(logical);
  e.text = std::move(text);
  return e;
}
win::LogicalKey character(std::string text) {
  // Escape just fills the named-key slot here; the kind says that the key is a character.
  return {win::LogicalKey::Kind::character, win::NamedKey::Escape, std::move(text)};
}
win::LogicalKey named(win::NamedKey key) {
  return {win::LogicalKey::Kind::named, key, {}};
}

TEST(KeyRecord, KeyValuesUnderTheHeldModifiers) {
  const win::Modifiers none{}, ctrl_shift{.shift = true, .control = true}, ctrl{.control = true};
  const struct {
    const char* what;
    win::KeyEvent event;
    win::Modifiers held;
    std::optional<KeyKind> kind;
    std::string text;
    char32_t character;
    KeyModifiers modifiers;
  } cases[] = {
      {"Ctrl+Shift+A",
       press(character("A"), "A"),
       ctrl_shift,
       KeyKind::command,
       "",
       U'a',
       {.shift = 1, .cmd = 1, .ctrl = 1}},
      {"Ctrl+Space",
       press(named(win::NamedKey::Space), " "),
       ctrl,
       KeyKind::text,
       " ",
       0,
       {.cmd = 1, .ctrl = 1}},
      {"AltGr+q on a German layout", press(character("@"), "@"), none, KeyKind::text, "@", 0, {}},
      {"F10", press(named(win::NamedKey::F10)), none, KeyKind::function, "", 0, {}},
      {"ContextMenu",
       press(named(win::NamedKey::ContextMenu)),
       none,
       KeyKind::context_menu,
       "",
       0,
       {}},
      {"a key inside a compose sequence", press(character("`")), none, std::nullopt, "", 0, {}},
      {"a dead key",
       press({win::LogicalKey::Kind::dead, win::NamedKey::Escape, "\u00b4"}),
       none,
       std::nullopt,
       "",
       0,
       {}},
      {"Insert has no value", press(named(win::NamedKey::Insert)), none, std::nullopt, "", 0, {}},
  };
  for (const auto& c : cases) {
    auto key = key_input_of(c.event, c.held);
    // An absent kind means that no key value is expected. A mismatch ends the test here, so past
    // the continue below both optionals hold a value.
    ASSERT_EQ(key.has_value(), c.kind.has_value()) << c.what;
    if (!key) continue;
    EXPECT_EQ(key->value.kind, *c.kind) << c.what;
    EXPECT_EQ(key->value.text.reveal(), c.text) << c.what;
    // Zero leaves the character unchecked. Ctrl+Shift+A does check it: the event carries a capital
    // A and the value must hold a lower-case a.
    if (c.character) {
      EXPECT_EQ(key->value.character, c.character) << c.what;
    }
    EXPECT_EQ(key->modifiers, c.modifiers) << c.what;
  }
  EXPECT_EQ(key_input_of(press(named(win::NamedKey::F10)), none)->value.number, 10);
}

}  // namespace
}  // namespace oskel
