// The local models page's actions: the large-download threshold and its
// dialog, spoken languages, switching once a download is on disk, and real
// downloads from a loopback model host.

#include "kiv-win-settings/local_model_actions.h"

#include <gtest/gtest.h>

#include <thread>

#include "crypto/sha256.h"
#include "fake_settings_host.h"
#include "kiv-speech/local/local_speech.h"
#include "kiv-win-settings/settings_jobs.h"
#include "oskel-runtime/window_requests.h"
#include "testkit/http_server.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::settings_window {
namespace {

using speech::LocalModel;
using speech::ModelFileState;

// Drives the download actions against a window state and looks at three things: the download
// records, the model waiting to be used, and the edited settings that were sent. The first fixture
// has no speech service, so its tests feed download states in by hand. The second adds a loopback
// server and a real local speech service, and polls until a download settles. In both, a switch of
// model happens when a reported state says the awaited file is present, not when the download is
// requested.
struct Sent {
  std::vector<core::Settings> messages;
};

// The name is the part of the id after the slash, and the filename is built from the name, so the
// name has to be set first. "owner/small" gives "small" and "small.gguf".
LocalModel model_of(std::string id, std::uint64_t size, std::vector<std::string> languages) {
  LocalModel model;
  model.id = std::move(id);
  model.revision = std::string(40, 'a');
  model.name = model.id.substr(model.id.find('/') + 1);
  model.filename = model.name + ".gguf";
  model.size = size;
  model.sha256 = std::string(64, '0');
  model.languages = std::move(languages);
  return model;
}

class LocalModelPage : public ::testing::Test {
 protected:
  LocalModelPage() {
    // The callback reads the sent member when it is called, so edits land in the list the tests
    // inspect. The fixture has to outlive the state's use of it.
    state = new_settings_state(
        {}, [this](std::unique_ptr<core::Settings> edited) { sent->messages.push_back(*edited); });
    // The state keeps a pointer to the vector, not a copy, so the vector object must stay where it
    // is. Replacing its contents, as the derived fixture does, is fine.
    state.local_catalogue = &catalogue;
  }
  // The first two sizes sit on either side of the dialog's limit: exactly 3,000,000,000 bytes
  // passes, one byte more asks. The languages decide which spoken languages count as covered in
  // the fallback test.
  std::vector<LocalModel> catalogue = {
      model_of("owner/exact-3gb", 3'000'000'000, {"pt"}),
      model_of("owner/one-byte-more", 3'000'000'001, {"ja"}),
      model_of("owner/small", 1000, {"en", "pt"}),
  };
  std::shared_ptr<Sent> sent = std::make_shared<Sent>();
  SettingsWindowState state;
};

TEST_F(LocalModelPage, OnlyModelsAboveThreeBillionBytesWaitForTheDialog) {
  request_model_download(state, "owner/exact-3gb", false);
  EXPECT_FALSE(state.pending_large_download);
  request_model_download(state, "owner/one-byte-more", true);
  ASSERT_TRUE(state.pending_large_download);
  EXPECT_EQ(state.pending_large_download->model_id, "owner/one-byte-more");
  EXPECT_FALSE(state.downloads.contains("owner/one-byte-more"));

  // "Not now" leaves nothing for a later "Download" to start.
  dismiss_large_download(state);
  // With the request dismissed there is nothing pending, so confirming must do nothing.
  confirm_large_download(state);
  EXPECT_FALSE(state.downloads.contains("owner/one-byte-more"));

  // "Download" takes the request: the dialog closes and the flag travels.
  request_model_download(state, "owner/one-byte-more", true);
  confirm_large_download(state);
  EXPECT_FALSE(state.pending_large_download);
  // No speech service is set, so the record is that of a failed start. Its presence still proves
  // that the request got past the dialog.
  EXPECT_TRUE(state.downloads.contains("owner/one-byte-more"));
}

TEST_F(LocalModelPage, ADownloadNothingCanStartShowsAsFailedNotDownloading) {
  // Without a speech service, and for an id no catalogue has: nothing will
  // ever report on these, so the rows must not spin forever.
  request_model_download(state, "owner/small", true);
  request_model_download(state, "nobody/unknown", false);
  for (std::string_view id : {"owner/small", "nobody/unknown"})
    EXPECT_EQ(state.downloads.at(std::string(id)), (LocalDownload{0, ModelFileState::absent, true}))
        << id;
  // The first request asked for use when ready; a start that fails must drop that wish, or the
  // wait would never end.
  EXPECT_FALSE(state.use_when_ready);
  oskel::WindowRequests requests;
  poll_downloads_tick(state, Clock::now(), requests);
  // Failed records count as finished, so the poll asks for no further wake-up.
  EXPECT_TRUE(requests.wake_after.empty());
}

TEST_F(LocalModelPage, SpokenLanguagesFallBackFromSpeechToInterfaceToEnglish) {
  struct Case {
    std::string speech_language;
    std::string_view ui_code;
    std::vector<std::string> spoken;
  };
  // The region is cut off and case ignored, with either "-" or "_" as separator. No model in the
  // catalogue speaks German, so de-DE moves on to the interface language; French has no model
  // either, which leaves English.
  const std::vector<Case> cases = {
      {"pt-BR", "en", {"pt"}},
      {"PT_pt", "en", {"pt"}},
      {"de-DE", "ja", {"ja"}},
      {"de-DE", "fr", {"en"}},
  };
  for (const Case& c : cases) {
    state.speech_language = c.speech_language;
    state.ui_language = i18n::ui_language_from_code(c.ui_code);
    EXPECT_EQ(spoken_languages(state), c.spoken) << c.speech_language << " " << c.ui_code;
  }
  add_spoken_language(state, "ja");
  add_spoken_language(state, "en");  // moves to the end, never twice
  EXPECT_EQ(spoken_languages(state), (std::vector<std::string>{"ja", "en"}));
  remove_spoken_language(state, "ja");
  remove_spoken_language(state, "en");
  EXPECT_EQ(spoken_languages(state), std::vector<std::string>{});  // not the default again
}

TEST_F(LocalModelPage, AnAwaitedModelIsUsedOnlyWhenItArrivesOnDisk) {
  state.use_when_ready = "owner/small";
  // Each report carries another model first, so the awaited one has to be found by its id and not
  // by its position.
  const auto report = [&](ModelFileState file_state) {
    apply_download_states(state, {{"owner/exact-3gb", 7, ModelFileState::downloading},
                                  {"owner/small", 10, file_state}});
  };
  report(ModelFileState::downloading);
  report(ModelFileState::verifying);
  // Verifying is not enough: the bytes have arrived but the file is not yet accepted.
  EXPECT_EQ(state.use_when_ready, "owner/small");
  EXPECT_TRUE(sent->messages.empty());
  EXPECT_EQ(state.downloads.at("owner/exact-3gb").received, 7u);

  report(ModelFileState::present);
  EXPECT_FALSE(state.use_when_ready);
  EXPECT_EQ(state.settings.speech_models.at("transcribe:local"), "owner/small");
  EXPECT_EQ(state.settings.transcribe_provider, "local");
  // The model and the provider change together in one message, so no receiver sees one without the
  // other.
  EXPECT_EQ(sent->messages.size(), 1u);

  // Cancelled or failed: the wait ends, nothing switches, a later arrival neither.
  state.use_when_ready = "owner/exact-3gb";
  apply_download_states(state, {{"owner/exact-3gb", 0, ModelFileState::absent}});
  // The absent report above already ended the wait, so this arrival must leave the earlier choice
  // alone.
  apply_download_states(state, {{"owner/exact-3gb", 9, ModelFileState::present}});
  EXPECT_FALSE(state.use_when_ready);
  EXPECT_EQ(state.settings.speech_models.at("transcribe:local"), "owner/small");

  // A running download is polled every 250 ms.
  oskel::WindowRequests requests;
  // One fixed time is used for the call and the check, which lets the next poll be compared
  // exactly.
  const Clock::time_point now = Clock::now();
  state.downloads["owner/small"].state = ModelFileState::downloading;
  poll_downloads_tick(state, now, requests);
  ASSERT_EQ(requests.wake_after.size(), 1u);
  EXPECT_EQ(state.next_download_poll, now + kDownloadPollInterval);
}

// A model host on loopback and a speech service whose downloads use it.
class LocalDownloads : public LocalModelPage {
 protected:
  LocalDownloads()
      : server([this](const testkit::RecordedRequest& request) {
          // Only the good model's file exists on the host.
          if (request.target.find("good") == std::string::npos) return testkit::ScriptedReply{404};
          return testkit::ScriptedReply{200, {}, bytes};
        }) {
    // The digest has to be that of the served bytes, or verification would reject the file;
    // model_of fills in a fixed text.
    good.sha256 = crypto::sha256_hex(bytes);
    // Assigned in place, so the pointer the base fixture put into the state now sees these two
    // models.
    catalogue = {good, model_of("owner/missing", bytes.size(), {"en"})};
    std::string host = server.url("/");
    // Drops the trailing slash of the address, leaving a bare origin.
    host.pop_back();
    speech::SpeechService service;
    service.local = speech::new_local_speech(folder.path() / "companion", folder.path() / "models",
                                             folder.path() / "tmp", host);
    // The downloader looks models up in the same catalogue as the page, so an id known to one is
    // known to the other.
    service.local->downloads->catalogue = &catalogue;
    auto settings_host = std::make_shared<FakeSettingsHost>();
    settings_host->speech = [service] { return std::optional(service); };
    state.host = settings_host;
  }

  // Refreshes until the model's download is no longer under way.
  LocalDownload settle(std::string_view id) {
    // The refresh also applies an awaited switch, so the settings are up to date on return. The
    // download must have been requested first, because the lookup throws for an id without a
    // record.
    for (;;) {
      refresh_download_states(state);
      const LocalDownload record = state.downloads.at(std::string(id));
      if (record.state != ModelFileState::downloading && record.state != ModelFileState::verifying)
        return record;
      std::this_thread::yield();
    }
  }

  // The server is declared last: its handler reads bytes, so bytes must be built before it and
  // destroyed after it.
  testkit::TempFolder folder;
  std::string bytes = std::string(200'000, 'm');
  LocalModel good = model_of("owner/good", 200'000, {"en"});
  testkit::HttpServer server;
};

TEST_F(LocalDownloads, DownloadAndUseSwitchesOnceVerifiedThenDeleteRemovesIt) {
  request_model_download(state, "owner/good", true);
  EXPECT_EQ(state.use_when_ready, "owner/good");
  EXPECT_EQ(settle("owner/good").state, ModelFileState::present);
  EXPECT_EQ(state.settings.speech_models.at("transcribe:local"), "owner/good");
  EXPECT_EQ(state.settings.transcribe_provider, "local");

  delete_local_model(state, "owner/good");
  // Checked without a refresh: deleting updates the record itself.
  EXPECT_EQ(state.downloads.at("owner/good").state, ModelFileState::absent);
}

TEST_F(LocalDownloads, AFailedDownloadEndsTheWaitWithoutSwitching) {
  request_model_download(state, "owner/missing", true);
  // The server answers 404 for this model, and a failed download ends as absent, like one that was
  // never there.
  EXPECT_EQ(settle("owner/missing").state, ModelFileState::absent);
  EXPECT_FALSE(state.use_when_ready);
  EXPECT_TRUE(sent->messages.empty());
}

}  // namespace
}  // namespace kiv::settings_window
