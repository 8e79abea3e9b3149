// What the onboarding's pages show for a state: keys and texts of the
// element trees the views build.

#include <gtest/gtest.h>

#include "fake_setup_host.h"
#include "kiv-win-setup/onboard_machine.h"
#include "kiv-win-setup/onboarding_view.h"
#include "kiv-win-setup/setup_tasks.h"
#include "kiv-win-setup/setup_widgets.h"
#include "oskel/edit_binding.h"

namespace {

using kiv::setup::DownloadPhase;
using kiv::setup::testing::Harness;

// Every key and text in the tree, depth first.
void collect(const oskel::Element& element, std::vector<std::string>& out) {
  // Keys, texts and edit hints all go into one list, so a match doesn't say which of the three it
  // came from. The words in an empty text box count as shown too.
  if (element.key_text) out.push_back(*element.key_text);
  if (element.text) out.push_back(element.text->text);
  if (element.edit_binding) out.push_back(element.edit_binding->hint);
  // Shared children hang off a pointer that may be null. They are walked as well as the element's
  // own children, otherwise whatever sits in them would look absent and the EXPECT_FALSE checks
  // would pass for no reason.
  if (const auto* shared = element.shared_children.get())
    for (const oskel::Element& child : *shared) collect(child, out);
  for (const oskel::Element& child : element.children) collect(child, out);
}

std::vector<std::string> shown(const oskel::Element& element) {
  std::vector<std::string> out;
  collect(element, out);
  return out;
}

bool has(const std::vector<std::string>& items, std::string_view item) {
  // Only a whole string matches. "Allow" is not found in "Allowed" or in "Allow both to try it
  // here.", which the checks for an absent label depend on.
  return std::find(items.begin(), items.end(), item) != items.end();
}

// Dictation on its own chord, as a first start stores it.
kiv::core::Settings chord_settings() {
  kiv::core::Settings settings;
  // The pages write this chord as "Ctrl Super", so the prompts looked for below use those words
  // and not the stored ones.
  settings.dictate_capture = {"Control+Command"};
  return settings;
}

const kiv::ui::Palette kPalette = kiv::setup::onboard_palette({}, false);

TEST(OnboardingView, TheFrameShowsDotsAndTheFooterForTheMode) {
  Harness h;
  kiv::setup::reset_onboarding(h.state);
  auto first = shown(kiv::setup::onboarding_view(h.state, false));
  // The dots count from dot-0, so finding dot-4 means the row reaches a fifth dot.
  EXPECT_TRUE(has(first, "dot-4"));
  EXPECT_TRUE(has(first, "step-welcome"));
  EXPECT_FALSE(has(first, "back"));
  EXPECT_TRUE(has(first, "Continue"));

  // The same state is used again with only the mode changed, so the differences in the next two
  // trees come from the mode alone.
  h.state.mode = kiv::setup::OnboardMode::undecided;
  auto waiting = shown(kiv::setup::onboarding_view(h.state, false));
  EXPECT_TRUE(has(waiting, "step-wait"));
  EXPECT_FALSE(has(waiting, "dot-0"));
  EXPECT_FALSE(has(waiting, "secondary"));

  h.state.mode = kiv::setup::OnboardMode::resume;
  auto resume = shown(kiv::setup::onboarding_view(h.state, false));
  EXPECT_TRUE(has(resume, "step-resume"));
  EXPECT_TRUE(has(resume, "Not now"));
  EXPECT_TRUE(has(resume, "Capture and dictation are allowed."));
}

TEST(OnboardingView, TheSchemeFollowsTheDesktopOnlyForSystem) {
  kiv::core::Settings settings;
  // Both slots name the same theme, so the dark flag can't come from which theme was picked. The
  // first check leaves the scheme at its default and follows the desktop. The other two give a
  // desktop value opposite to the scheme, which has to win.
  settings.light_theme = "paper";
  settings.dark_theme = "paper";
  EXPECT_TRUE(kiv::setup::onboard_palette(settings, true).dark);
  settings.scheme = "light";
  EXPECT_FALSE(kiv::setup::onboard_palette(settings, true).dark);
  settings.scheme = "dark";
  EXPECT_TRUE(kiv::setup::onboard_palette(settings, false).dark);
}

TEST(OnboardingView, TheDictationStepFollowsTheDownload) {
  // A percentage needs a known total: 5 of 0 shows only the plain caption, while 1 of 2 gives 50%
  // and the bar. At 2 of 2 the caption says 100% and the bar is gone, though the phase is still
  // downloading. The waiting phase appears twice because the started flag decides between the
  // button and the caption, and a failure brings the button back.
  const struct {
    bool started;
    DownloadPhase phase;
    std::uint64_t done, total;
    std::string caption;
    bool button, bar;
  } cases[] = {
      {false, DownloadPhase::waiting, 0, 0, "", true, false},
      {true, DownloadPhase::waiting, 0, 0, "Downloading the speech model", false, false},
      {true, DownloadPhase::downloading, 5, 0, "Downloading the speech model", false, false},
      {true, DownloadPhase::downloading, 1, 2, "Speech model 50%", false, true},
      {true, DownloadPhase::downloading, 2, 2, "Speech model 100%", false, false},
      {true, DownloadPhase::ready, 2, 2, "Speech model ready", false, false},
      {true, DownloadPhase::failed, 0, 0, "The download stopped. Try again.", true, false},
  };
  for (const auto& c : cases) {
    // Each row gets its own harness, so no download state carries over from the row before.
    Harness h(chord_settings());
    kiv::setup::reset_onboarding(h.state);
    kiv::setup::apply_onboard_scene(h.state, "dictate");
    // Draining comes before the download fields are set, so nothing that entering the step has
    // queued can replace the row's values afterwards.
    h.drain();
    h.state.model_download_started = c.started;
    // The order here is done, total, phase, while the rows above list the phase first.
    h.state.model_download = {"", c.done, c.total, c.phase};
    const auto items = shown(kiv::setup::dictate_step_view(h.state, kPalette));
    if (!c.caption.empty()) {
      EXPECT_TRUE(has(items, c.caption)) << c.caption;
    }
    // Comparing with the expected flag checks both directions: the element must be there when the
    // row says so and absent when it doesn't.
    EXPECT_EQ(has(items, "download"), c.button) << c.caption;
    EXPECT_EQ(has(items, "progress"), c.bar) << c.caption;
    EXPECT_EQ(has(items, "Click here, hold Ctrl Super, and speak"), c.phase == DownloadPhase::ready)
        << c.caption;
  }
}

TEST(OnboardingView, TheTryBoxAsksForWhatIsMissing) {
  Harness h(chord_settings());
  // The engine is set on the host before the scene is applied and drained, so the step is already
  // built for a speech service when the first tree is made.
  h.host->engine = kiv::setup::EngineProbe{kiv::setup::EngineKind::cloud};
  kiv::setup::reset_onboarding(h.state);
  kiv::setup::apply_onboard_scene(h.state, "dictate");
  h.drain();
  auto items = shown(kiv::setup::dictate_step_view(h.state, kPalette));
  EXPECT_TRUE(has(items, "Your chosen speech service transcribes. Nothing to download."));
  EXPECT_TRUE(has(items, "Click here, hold Ctrl Super, and speak"));
  EXPECT_FALSE(has(items, "Kiv heard you."));
  // Spaces and line breaks alone don't count as heard speech; the next text, "hello", does.
  h.state.try_text.text = " \n ";
  EXPECT_FALSE(has(shown(kiv::setup::dictate_step_view(h.state, kPalette)), "Kiv heard you."));
  h.state.try_text.text = "hello";
  EXPECT_TRUE(has(shown(kiv::setup::dictate_step_view(h.state, kPalette)), "Kiv heard you."));

  h.host->status.microphone = "no capture device";
  // The changed host status has to be brought into the state before the view is built again.
  // Without this call the row could still show the earlier answer.
  kiv::setup::refresh_permissions(h.state);
  items = shown(kiv::setup::dictate_step_view(h.state, kPalette));
  EXPECT_TRUE(has(items, "allow-microphone"));
  EXPECT_TRUE(has(items, "No microphone found. Connect one to dictate."));
  // With no device there is nothing to allow: the button offers to look again.
  EXPECT_TRUE(has(items, "Try again"));
  EXPECT_FALSE(has(items, "Allow"));
  EXPECT_TRUE(has(items, "Allow both to try it here."));
  // Allow looks again: a microphone plugged in since turns the row allowed.
  h.host->status.microphone = "granted";
  // No refresh_permissions call follows here. The request task itself must pick up the new status
  // once drained, and that is what turns the row to "Allowed".
  kiv::setup::start_request_permission_task(h.state, kiv::core::PermissionKind::microphone);
  h.drain();
  EXPECT_TRUE(has(shown(kiv::setup::dictate_step_view(h.state, kPalette)), "Allowed"));
  h.host->status.microphone = "no capture device";
  kiv::setup::refresh_permissions(h.state);

  // Dictation on the fn key (or with no chord) speaks of fn.
  h.host->status.microphone = "granted";
  kiv::setup::refresh_permissions(h.state);
  h.state.settings.dictate_capture.clear();
  items = shown(kiv::setup::dictate_step_view(h.state, kPalette));
  EXPECT_TRUE(has(items, "Click here, hold fn, and speak"));
}

TEST(OnboardingView, TheDoneStepListsWhatIsStillMissing) {
  Harness h;
  kiv::setup::reset_onboarding(h.state);
  auto items = shown(kiv::setup::done_step_view(h.state, kPalette));
  EXPECT_TRUE(has(items, "You're set up"));
  EXPECT_FALSE(has(items, "missing"));
  EXPECT_TRUE(has(items, "tray-glyph"));

  h.host->status.microphone = "no capture device";
  kiv::setup::refresh_permissions(h.state);
  items = shown(kiv::setup::done_step_view(h.state, kPalette));
  EXPECT_TRUE(has(items, "Almost set up"));
  EXPECT_TRUE(has(items, "grant-microphone"));

  // The microphone is still missing at this point. Skipping dictation makes it irrelevant, so the
  // heading goes back to "You're set up" and a line about dictation being off explains why.
  h.state.dictation_skipped = true;
  items = shown(kiv::setup::done_step_view(h.state, kPalette));
  EXPECT_TRUE(has(items, "You're set up"));
  EXPECT_TRUE(has(items, "Dictation is off. Turn it on any time in Settings."));
}

TEST(OnboardingView, OnlyTheMicrophoneHasARow) {
  Harness h;
  kiv::setup::reset_onboarding(h.state);
  for (auto kind : {kiv::core::PermissionKind::access, kiv::core::PermissionKind::input,
                    kiv::core::PermissionKind::screen})
    EXPECT_TRUE(shown(kiv::setup::microphone_row(h.state, kind, std::nullopt, std::nullopt, false,
                                                 kPalette))
                    .empty());
  // With no stored permissions at all, the microphone row must still be drawn with its button and
  // not vanish like the other kinds.
  h.state.permissions.clear();
  const auto items = shown(kiv::setup::microphone_row(
      h.state, kiv::core::PermissionKind::microphone, std::nullopt, std::nullopt, false, kPalette));
  EXPECT_TRUE(has(items, "allow-microphone"));
  EXPECT_FALSE(has(items, "Lets Kiv hear you while you dictate."));
}

TEST(OnboardingView, KeycapsSkipEmptyPieces) {
  EXPECT_TRUE(kiv::setup::onboarding_keycaps("   ", kPalette).children.empty());
  // Splitting at each space gives "Ctrl", an empty piece, "Alt" and "V". The empty one must not
  // become a blank keycap, which leaves three.
  EXPECT_EQ(kiv::setup::onboarding_keycaps("Ctrl  Alt V", kPalette).children.size(), 3u);
}

}  // namespace

namespace {

// `top` laid over an opaque `bottom`.
oskel::Color over(oskel::Color bottom, oskel::Color top) {
  // Each channel is weighted by the top's alpha: 1 over 0 at alpha 0.5 gives 0.5. The bottom's own
  // alpha is ignored and the result is opaque, so calls can be nested from the lowest layer up.
  auto mix = [&](float t, float b) { return t * top.a + b * (1 - top.a); };
  return {mix(top.r, bottom.r), mix(top.g, bottom.g), mix(top.b, bottom.b), 1};
}

// The button's hover fill laid over its own fill shows the style's hover
// colour on the window; a disabled button has none.
TEST(OnboardingButton, HoveringShowsTheStylesHoverColourOnTheWindow) {
  using kiv::setup::ButtonStyle;
  using oskel::with_alpha;
  for (const bool dark : {false, true}) {
    const kiv::ui::Palette p = kiv::setup::onboard_palette({}, dark);
    const struct {
      ButtonStyle style;
      oskel::Color hover;
    } cases[] = {
        {ButtonStyle::accent, with_alpha(p.accent, 0.8f)},
        {ButtonStyle::outlined, dark ? with_alpha(p.border, 0.5f) : p.fill},
        {ButtonStyle::plain, dark ? with_alpha(p.fill, 0.5f) : p.fill},
    };
    for (const auto& c : cases) {
      const oskel::Element button = kiv::setup::onboarding_button(
          "b", "Go", c.style, kiv::setup::ButtonSize::small, false, p);
      // The layers go in drawing order: window, the button's own fill, then the hover fill.
      // Swapping the last two would give another colour whenever either is partly transparent.
      const oskel::Color shown =
          over(over(p.background, button.background_color), button.second_fill_color);
      // The wanted colour is laid straight on the window, without the button's own fill, so the
      // hover fill has to make up for what is already painted. Over a solid accent, for example, a
      // 0.2 layer of the window's colour gives the same mix as accent at 0.8 on the window.
      const oskel::Color wanted = over(p.background, c.hover);
      EXPECT_NEAR(shown.r, wanted.r, 1e-4f) << dark << int(c.style);
      EXPECT_NEAR(shown.g, wanted.g, 1e-4f) << dark << int(c.style);
      EXPECT_NEAR(shown.b, wanted.b, 1e-4f) << dark << int(c.style);
      // A fully transparent hover fill could still match if the button's own fill already had the
      // hover colour, so some alpha is required as well.
      EXPECT_GT(button.second_fill_color.a, 0) << dark << int(c.style);
      EXPECT_EQ(
          kiv::setup::onboarding_button("b", "Go", c.style, kiv::setup::ButtonSize::small, true, p)
              .second_fill_color.a,
          0);
    }
  }
}

}  // namespace
