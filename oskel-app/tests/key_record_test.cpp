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
  EXPECT_FALSE(event.text);

  kiv::window::KeyEvent release;
  EXPECT_FALSE(key_event_record(release).text);
}

}  // namespace
}  // namespace oskel
