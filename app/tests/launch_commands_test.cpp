#include <gtest/gtest.h>

#include "kiv-app/capture_commands.h"
#include "kiv-app/grants.h"

namespace kiv::app {
namespace {

TEST(VoiceAction, EachModeAndPhaseAgainstTheVoiceWindowStatus) {
  using A = VoiceAction;
  using M = VoiceMode;
  struct Case {
    M mode;
    std::uint8_t phase;
    bool active, processing, dictating;
    A want;
  };
  const Case cases[] = {
      // A voice note starts whatever runs; toggling finishes an open one.
      {M::voice_note, 0, true, true, false, A::start},
      {M::voice_note, 3, false, false, false, A::start},
      {M::voice_note, 3, true, true, false, A::finish},
      {M::voice_note, 1, false, false, false, A::nothing},
      {M::voice_note, 2, true, false, false, A::cancel},
      // Dictation restarts a capture past recording, leaves another mode's
      // recording alone and finishes its own.
      {M::dictation, 0, true, true, false, A::restart},
      {M::dictation, 0, true, false, false, A::ignore},
      {M::dictation, 0, true, false, true, A::start},
      {M::dictation, 3, true, false, true, A::finish},
      {M::dictation, 3, true, false, false, A::ignore},
      {M::dictation, 3, false, false, false, A::start},
      // Voice edit takes over a recording of any mode.
      {M::voice_edit, 0, true, false, false, A::start},
      {M::voice_edit, 3, true, true, false, A::restart},
      {M::voice_edit, 3, true, false, false, A::finish},
      {M::voice_edit, 4, false, false, false, A::ignore},
  };
  for (const Case& c : cases)
    EXPECT_EQ(voice_action(c.mode, c.phase, c.active, c.processing, c.dictating), c.want)
        << int(c.mode) << "/" << int(c.phase) << " " << c.active << c.processing << c.dictating;
}

TEST(Grants, BannerByCountAndConflictsOncePerProgram) {
  EXPECT_EQ(permission_banner(0, i18n::kEnglish), std::nullopt);
  EXPECT_EQ(permission_banner(1, i18n::kEnglish), "1 permission missing");
  EXPECT_EQ(permission_banner(3, i18n::kEnglish), "3 permissions missing");
  EXPECT_EQ(conflict_apps({{"/usr/bin/obs", "obs"}, {"/usr/bin/obs", "obs"}, {"/opt/z", "z"}}),
            (std::vector<ConflictApp>{{"/usr/bin/obs", "obs"}, {"/opt/z", "z"}}));
}

}  // namespace
}  // namespace kiv::app
