// Dragging a picture of the open note's image strip: where it lands, and the
// saved order with its undo.

#include <gmock/gmock.h>

#include "kiv-app/image_strip.h"
#include "kiv-app/toasts.h"
#include "kiv-core/vault_updates.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"

namespace {

using kiv::app::AppState;

// A tile's own centre plus the offset is compared with its neighbours' centres. Tile 0 starts at
// 28, so 61 brings it to 89, short of 90, and it stays, while 63 brings it to 91 and slot 1. Going
// left, tile 2 moved by -61 stops at 91 and keeps its slot. Index 5 is past the three widths and
// comes back unchanged.
TEST(ImageDropSlot, PassingACentreLandsOnThatSlot) {
  const std::vector<float> widths = {56, 56, 56};  // centres 28, 90, 152
  const struct {
    std::size_t dragged;
    float offset;
    std::size_t slot;
  } cases[] = {{0, 61, 0},  {0, 63, 1},   {0, 130, 2}, {2, -61, 2},
               {2, -70, 1}, {2, -130, 0}, {1, -63, 0}, {5, 100, 5}};
  for (const auto& c : cases)
    EXPECT_EQ(kiv::app::image_drop_slot(widths, c.dragged, c.offset), c.slot)
        << c.dragged << " by " << c.offset;
  // Centres 100 and 221: a narrow tile must pass the wide one's centre.
  EXPECT_EQ(kiv::app::image_drop_slot({200, 30}, 1, -100), 1u);
  EXPECT_EQ(kiv::app::image_drop_slot({200, 30}, 1, -122), 0u);
}

class ImageReorderTest : public ::testing::Test {
 protected:
  // Declared first because members initialise in order, and both the config path and the vault are
  // built from this folder.
  kiv::testkit::TempFolder folder;
  kiv::testkit::ScopedEnv config{"XDG_CONFIG_HOME", folder.path().c_str()};
  kiv::testkit::ScopedEnv settings_file{"KIV_SETTINGS", nullptr};
  kiv::core::Vault vault = *kiv::core::open_vault(folder.path() / "vault");
  oskel::WindowRequests requests;
  AppState state;
  std::string id;

  void SetUp() override {
    kiv::core::NewNote note;
    note.body = "pictures";
    auto created = kiv::core::create_note(vault, note);
    ASSERT_TRUE(created);
    id = created->note.id;
    // The images are set after creation, so the note needs a second save to hold them.
    created->note.images = {"a.png", "b.png", "c.png"};
    ASSERT_TRUE(kiv::core::save_note(vault, *created));
    kiv::app::AppStateEnvironment environment;
    environment.tooling = true;
    environment.vault = vault;
    state = kiv::app::make_app_state(std::move(environment));
  }

  // Reads the vault afresh, so the checks see the saved order rather than what the app state
  // holds.
  std::vector<std::string> images() { return kiv::core::find_note(vault, id)->note.images; }

  // Sends one phase of a drag that is always on tile 0, with the delta measured from the press.
  void drag(oskel::DragPhase phase, float delta, bool cancelled = false) {
    oskel::DragData data;
    data.phase = phase;
    data.delta_x = delta;
    data.ended_without_release = cancelled ? 1 : 0;
    kiv::app::image_tile_drag(state, id, {56, 56, 56}, {0, 1, 2}, 0, data, requests);
  }
};

TEST_F(ImageReorderTest, ADragPastTheNextCentreMovesTheImageWithUndo) {
  drag(oskel::DragPhase::down, 0);
  // The value is the tile's index plus one, leaving 0 to mean that no drag is running.
  EXPECT_EQ(state.strip_drag.dragging, 1u);
  drag(oskel::DragPhase::move, 130);
  EXPECT_FLOAT_EQ(state.strip_drag.offset, 130);
  drag(oskel::DragPhase::up, 130);
  EXPECT_EQ(state.strip_drag.dragging, 0u);
  // 28 + 130 = 158 passes the last centre at 152, so the first image lands at the end and the
  // others shift left.
  EXPECT_EQ(images(), (std::vector<std::string>{"b.png", "c.png", "a.png"}));
  EXPECT_EQ(state.selected_id, id);
  ASSERT_TRUE(state.toast);
  EXPECT_EQ(state.toast->text, "Updated images. Ctrl+Z to undo");
  kiv::app::undo_last(state, requests);
  EXPECT_EQ(images(), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
}

TEST_F(ImageReorderTest, ShortCancelledAndOutOfRangeDragsKeepTheOrder) {
  drag(oskel::DragPhase::down, 0);
  drag(oskel::DragPhase::move, 3);
  drag(oskel::DragPhase::up, 3);  // a click: opens the images instead
  drag(oskel::DragPhase::down, 0);
  drag(oskel::DragPhase::move, 130);
  // The same distance reorders the images in the test above; only the cancelled flag differs here.
  drag(oskel::DragPhase::up, 130, true);
  EXPECT_EQ(state.strip_drag.dragging, 0u);
  // Slot 7 does not exist among three images, so the move must change nothing.
  kiv::app::move_note_image(state, id, 0, 7, requests);
  EXPECT_EQ(images(), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
  EXPECT_FALSE(state.toast);
}

}  // namespace
