// The update host's questions, texts and settings, and the update window's
// answers, without the updater's network side.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <thread>

#include "kiv-app/app_updates.h"
#include "kiv-app/update_dialog.h"
#include "kiv-i18n/translate.h"
#include "kiv-i18n/ui_language.h"
#include "kiv-win-settings/settings_host.h"
#include "oskel-runtime/commit.h"

namespace {

using kiv::app::AppUpdateHost;
using kiv::app::UpdateQuestion;

// The language is fixed to English, so the tests can compare whole texts.
kiv::ui::SharedAppModel model_with(bool check_updates) {
  kiv::core::Settings settings;
  settings.check_updates = check_updates;
  return std::make_shared<kiv::ui::AppModel>(
      kiv::ui::AppModelFields{settings, {}, 0, 0, kiv::i18n::kEnglish});
}

// Answers every question with `answer` and keeps what was asked.
struct Asker {
  // The function handed out below writes here through `this`, so the asker has to outlive the host
  // that holds it.
  std::vector<UpdateQuestion> asked;
  bool answer = false;
  kiv::app::AskUpdate fn() {
    return [this](UpdateQuestion question) {
      asked.push_back(std::move(question));
      std::promise<bool> reply;
      // The value is set before the future is returned, so the host never waits. The future stays
      // valid after the local promise is gone.
      reply.set_value(answer);
      return reply.get_future();
    };
  }
};

TEST(AppUpdateHost, QuestionsUseTheCatalogueAndShowNotesAsTheyAre) {
  Asker asker;
  AppUpdateHost host(model_with(true), asker.fn(), {});
  asker.answer = true;
  EXPECT_TRUE(host.offer_update("2.4.0", kiv::account::account_text("<b>bold</b> & more")));
  // The answer is read when a question comes in, so changing it here affects the questions that
  // follow and not the host already built.
  asker.answer = false;
  EXPECT_FALSE(host.offer_update("2.4.0", kiv::account::account_text("")));
  EXPECT_FALSE(host.offer_install("2.4.0"));
  ASSERT_EQ(asker.asked.size(), 3u);
  // The angle brackets and the ampersand come through unchanged: the notes are passed on as text,
  // not escaped or read as markup.
  EXPECT_EQ(asker.asked[0], (UpdateQuestion{"Update Kiv", "Kiv 2.4.0 is available",
                                            "<b>bold</b> & more", "Download", "Later"}));
  EXPECT_EQ(asker.asked[1].body, "");
  EXPECT_EQ(asker.asked[2],
            (UpdateQuestion{"Update Kiv", "Kiv 2.4.0 is ready", "", "Install & restart", "Later"}));
}

TEST(AppUpdateHost, AlertsAreOneButtonMessagesInTheInterfaceLanguage) {
  Asker asker;
  AppUpdateHost host(model_with(true), asker.fn(), {});
  host.show_update_alert("  ",
                         "The download was larger than the release manifest. Kiv did not change.");
  ASSERT_EQ(asker.asked.size(), 1u);
  EXPECT_EQ(asker.asked[0].text,
            "The download was larger than the release manifest. Kiv did not change.");
  // An empty confirm label is what makes the message a one-button one.
  EXPECT_EQ(asker.asked[0].confirm, "");
  EXPECT_EQ(asker.asked[0].later, "OK");
  EXPECT_EQ(host.message_text(kiv::account::account_text_key(
                "update.available", {{"product", "Kiv"}, {"version", "3"}})),
            "Kiv 3 is available");
}

TEST(AppUpdateHost, TheCheckSettingIsReadEachTime) {
  const auto model = model_with(false);
  AppUpdateHost host(model, {}, {});
  EXPECT_FALSE(host.auto_check_enabled());
  // The lock lasts only for this statement, so it is free again when the host is asked next.
  model->lock()->settings.check_updates = true;
  EXPECT_TRUE(host.auto_check_enabled());
  EXPECT_FALSE(host.prompts_muted());
}

TEST(AppUpdateHost, AnUnansweredQuestionLetsGoWhenCancelledOrDropped) {
  // The test keeps a share of the promise so that it stays alive unanswered. If it were destroyed,
  // the question would end as a dropped one, which is the second case below.
  auto pending = std::make_shared<std::promise<bool>>();
  AppUpdateHost host(model_with(true), [pending](UpdateQuestion) { return pending->get_future(); },
                     {});
  // Starts as true, so the false at the end must have come from the call.
  bool answered = true;
  // The offer blocks until it is answered, hence the thread. The cancel may come before or after
  // the question is put, and the offer has to return false either way.
  std::thread asking([&] { answered = host.offer_install("2.4.0"); });
  host.cancel_questions();
  asking.join();
  EXPECT_FALSE(answered);

  // A window that goes away without answering.
  AppUpdateHost dropped(model_with(true),
                        [](UpdateQuestion) {
                          std::promise<bool> gone;
                          // The promise is destroyed here without a value, so reading the future
                          // throws a broken-promise error. The host has to turn that into a no.
                          return gone.get_future();
                        },
                        {});
  EXPECT_FALSE(dropped.offer_install("2.4.0"));
}

TEST(AppUpdateHost, OpeningTheUpdateSettingsIsAskedOfTheApplicationWhenItCan) {
  int opened = 0;
  AppUpdateHost host(model_with(true), {}, {}, [&opened] { ++opened; });
  host.open_update_settings();
  EXPECT_EQ(opened, 1);
  // Without a way to the settings window the request does nothing.
  AppUpdateHost alone(model_with(true), {}, {});
  alone.open_update_settings();
}

TEST(UpdateDialog, AnswersFulfilTheQuestionOnceAndHide) {
  kiv::app::UpdateDialogState state;
  int hides = 0;
  state.hide = [&] { ++hides; };
  state.question = UpdateQuestion{"t", "x", "", "Download", "Later"};
  state.answer = std::make_shared<std::promise<bool>>();
  // Fetched before the answer is given, because the state may let go of the promise once it has
  // been used.
  auto future = state.answer->get_future();
  kiv::app::answer_update_question(state, true);
  EXPECT_TRUE(future.get());
  // The cleared question keeps the second call from answering again; setting a promise twice
  // throws.
  EXPECT_FALSE(state.question);
  EXPECT_EQ(hides, 1);
  // Nothing left to answer: only hides again.
  kiv::app::answer_update_question(state, false);
  EXPECT_EQ(hides, 2);
}

// Release notes arrive as Markdown: the box shows their words, not the
// emphasis, heading, code and link syntax around them.
TEST(UpdateDialog, ReleaseNotesShowWithoutTheirMarkdownMarks) {
  struct Case {
    std::string_view notes;
    std::string_view shown;
  };
  // Only the marks go: "## " and the asterisks disappear, while the dash of a list item and the
  // line break stay.
  for (const Case& c : {
           Case{"## Fixes\n- **Faster** start", "Fixes\n- Faster start"},
           Case{"Use `kiv --note` now", "Use kiv --note now"},
           Case{"See [the notes](https://example.com/n)", "See the notes"},
           Case{"Plain text, *kept* as is", "Plain text, kept as is"},
           Case{"", ""},
       })
    EXPECT_EQ(kiv::app::release_notes_text(c.notes), c.shown) << c.notes;
}

TEST(UpdateDialog, TheMenuOverSelectedNotesSpeaksTheAppsLanguage) {
  const kiv::i18n::UiLanguage german = kiv::i18n::resolve_ui_language("de");
  auto model = std::make_shared<kiv::ui::AppModel>(
      kiv::ui::AppModelFields{kiv::core::Settings{}, {}, 0, 0, german});
  oskel::WindowSlot slot = kiv::app::update_dialog_slot(model, nullptr);
  std::unique_ptr<oskel::WindowFrames> frames = slot.spec.make_frames();
  // The core belongs to the frames, so the frames must stay alive as long as this reference is
  // used.
  oskel::WindowRuntimeCore& core = *frames->runtime_core();
  oskel::WindowRequests requests;
  // The menu's label is read from the core after a commit has run over its view.
  oskel::run_commit(core, core.frame.view, requests);
  EXPECT_EQ(core.selection.copy_label, kiv::i18n::i18n_translate(german, "action.copy"));
  // If the catalogue fell back to English, both sides of the check above could agree on "Copy";
  // this one rules that out.
  EXPECT_NE(core.selection.copy_label, "Copy");
}

}  // namespace

namespace {

TEST(UpdateActions, AnUnpackagedBuildSaysSoWhenCheckedFromSettings) {
  Asker asker;
  AppUpdateHost host(model_with(true), asker.fn(), {});
  kiv::account::UpdateConfig config;
  // An unpackaged build cannot update itself, so the action ends early without a question.
  config.packaged = false;
  config.current_version = "2.3.3";
  auto updater = std::make_shared<kiv::account::Updater>(config, host);
  // An entry without a value differs from no entry at all: it says that the action reported back
  // but had no outcome.
  std::vector<std::optional<kiv::account::UpdateOutcome>> outcomes;
  const auto settings_host = kiv::settings_window::make_desktop_settings_host(
      {.updater = [updater] { return updater; },
       .update_sink =
           [&outcomes](std::optional<kiv::account::UpdateOutcome> o) { outcomes.push_back(o); }});
  settings_host->run_update_action(0);
  ASSERT_EQ(outcomes.size(), 1u);
  ASSERT_TRUE(outcomes[0]);
  // The outcome is "nothing", while the reason is found in the status, which is a failure.
  EXPECT_TRUE(std::holds_alternative<kiv::account::outcome::Nothing>(*outcomes[0]));
  ASSERT_TRUE(std::holds_alternative<kiv::account::state::Failed>(settings_host->update_status()));
  // While another step runs, an action does nothing.
  updater->busy = true;
  settings_host->run_update_action(3);
  // The sink is called even when the action is turned away, this time with an empty outcome.
  ASSERT_EQ(outcomes.size(), 2u);
  EXPECT_FALSE(outcomes[1]);
  updater->busy = false;
  EXPECT_TRUE(asker.asked.empty());
}

}  // namespace
