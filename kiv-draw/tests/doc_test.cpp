#include "kiv-draw/doc.h"

#include <gtest/gtest.h>

namespace kiv::draw {
namespace {

TEST(DrawDoc, Builds) {
  DrawDoc doc = draw_new_doc(false);
  EXPECT_EQ(doc.revision, 1u);
}

}  // namespace
}  // namespace kiv::draw
