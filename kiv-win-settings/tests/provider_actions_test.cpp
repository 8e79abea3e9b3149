// The voice page's provider controls: the credential form against a real
// keyring on a private bus, test results, the provider and model choice and
// the deployment name rule.

#include "kiv-win-settings/provider_actions.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "fake_settings_host.h"
#include "kiv-speech/catalog_state/credential_store.h"
#include "kiv-speech/local/speech_service.h"
#include "kiv-win-settings/settings_jobs.h"
#include "kiv-win-settings/settings_logic.h"
#include "testkit_secret_service/secret_service_bus.h"
#include "testkit_temp_folder/temp_folder.h"

namespace kiv::settings_window {
namespace {

using testkit::SecretServiceBus;

// Exercises the provider controls from typed text to stored result. The first fixture joins a
// window state to a speech service whose keys go to a keyring on a private bus, and reads them
// back with a separate tool, so a save is checked outside the code that made it. The other tests
// run without a service and look at messages, expanded details and the edited settings that were
// sent. Jobs finish before the call returns unless a test installs a runner, in which case their
// result waits for a posted step.
struct Sent {
  std::vector<core::Settings> messages;
};

SettingsWindowState state_with(std::shared_ptr<Sent> sent, core::Settings settings = {}) {
  // The callback shares ownership of the list, so messages can still be recorded however long the
  // state keeps it.
  return new_settings_state(std::move(settings), [sent](std::unique_ptr<core::Settings> edited) {
    sent->messages.push_back(*edited);
  });
}

// Gets the field through credential_field_model, because that call also clears the provider's old
// message. Writing to the stored model directly would skip this. Just the API key is asked for in
// secure entry.
void type(SettingsWindowState& state, std::string_view provider, std::string_view field,
          std::string_view text) {
  oskel::EditModel& model =
      credential_field_model(state, credential_field_key(provider, field), field == "apiKey");
  model.text = text;
}

class CredentialFormTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A failed assertion here ends the setup and the test body does not run, so nothing goes on
    // without the private keyring.
    ASSERT_TRUE(bus.ready()) << bus.error();
    speech::SpeechServiceConfig config;
    config.companion_folder = folder.path() / "companion";
    config.models_folder = folder.path() / "Kiv" / "models";
    config.config_folder = folder.path() / "Kiv";
    config.temporary_folder = folder.path();
    config.credentials = speech::default_credential_store(folder.path() / "Kiv");
    // Must be set before the service is built; it points the default store at the private bus
    // instead of the user's own keyring.
    config.credentials.bus_address = bus.address();
    // Nothing here may reach a real host.
    config.model_host = "http://127.0.0.1:9";
    config.gateway_models_address = "http://127.0.0.1:9/v1/models";
    speech::ProviderHosts hosts;
    // Takes the ids from the default table, so a provider added there is redirected as well.
    for (const auto& [id, origin] : speech::default_provider_hosts())
      hosts.emplace(id, "http://127.0.0.1:9");
    config.provider_hosts = hosts;
    const speech::SpeechService service = speech::new_speech_service(config);
    // Keeps the service's own store, so that lookups use the same service name and key path as the
    // saves.
    store = service.credentials;
    auto host = std::make_shared<FakeSettingsHost>();
    host->speech = [service] { return std::optional(service); };
    state.host = host;
  }

  // What secret-tool finds for the provider's keyring item.
  std::string lookup(std::string_view provider_id) {
    // The account name is derived from the path of the provider's key file. The path is
    // dereferenced unchecked, so the id must be a known provider.
    const std::string account = speech::secret_account(*speech::key_file_path(store, provider_id));
    return bus
        .secret_tool(
            {"lookup", "service", store.service_name, "username", account, "target", "default"})
        .stdout_bytes;
  }

  // The same once the item is expected: on a loaded machine secret-tool has
  // been seen to miss an item written a moment earlier, so it asks a few
  // times before giving the empty answer.
  std::string lookup_stored(std::string_view provider_id) {
    std::string found = lookup(provider_id);
    // Up to five more tries 200 ms apart, about one second in all. A check that nothing is stored
    // should use lookup, which does not wait.
    for (int i = 0; found.empty() && i < 5; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      found = lookup(provider_id);
    }
    return found;
  }

  testkit::TempFolder folder;
  SecretServiceBus bus{SecretServiceBus::Keyring::unlocked};
  speech::CredentialStore store;
  std::shared_ptr<Sent> sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
};

TEST_F(CredentialFormTest, SaveStoresTheTrimmedKeyInTheKeyringAndForgetRemovesIt) {
  // Nothing typed, then only blanks: a required key is missing.
  for (std::string_view typed : {"", "   \t "}) {
    // On the first pass no field exists yet, so saving must cope with a form that was never
    // touched.
    if (!typed.empty()) type(state, "openai", "apiKey", typed);
    save_credentials(state, "openai");
    EXPECT_EQ(state.provider_messages.at("openai"),
              (ProviderMessage{"Couldn't save. Check each field.", "", true}))
        << "typed \"" << typed << "\"";
    EXPECT_EQ(lookup("openai"), "");
  }
  // The typed text stays for correcting, in secure entry.
  EXPECT_TRUE(state.field_models.at("cred-openai-apiKey").secure);
  // A refused save leaves the text exactly as typed, blanks included; trimming applies to what is
  // stored.
  EXPECT_EQ(read_credential_field(state, "openai", "apiKey"), "   \t ");

  type(state, "openai", "apiKey", "  sk-test-12345678 ");
  EXPECT_FALSE(state.provider_messages.contains("openai"));  // typing cleared the message
  save_credentials(state, "openai");
  EXPECT_EQ(state.provider_messages.at("openai"), (ProviderMessage{"Saved", "", false}));
  EXPECT_EQ(lookup("openai"), "sk-test-12345678");
  EXPECT_EQ(state.provider_statuses.at("openai").state, speech::ReadinessState::Ready);
  // After a successful save the key is no longer held in the form.
  EXPECT_EQ(read_credential_field(state, "openai", "apiKey"), "");
  EXPECT_TRUE(sent->messages.empty());  // keys never go to the settings file

  // A test now gets past the key to the provider's host, which is closed.
  test_credentials(state, "openai");
  // Already cleared on return, because without a job runner the test call has finished by now.
  EXPECT_FALSE(state.provider_under_test);
  EXPECT_EQ(state.provider_messages.at("openai").text,
            "Kiv couldn't reach the provider. Check the address and your connection.");
  EXPECT_TRUE(state.provider_messages.at("openai").is_error);

  // Leaves unsaved text in the field, so that forgetting has to clear the form as well as the
  // stored key.
  type(state, "openai", "apiKey", "half-typed");
  forget_credentials(state, "openai");
  EXPECT_EQ(lookup("openai"), "");
  EXPECT_FALSE(state.provider_messages.contains("openai"));
  EXPECT_EQ(state.provider_statuses.at("openai").state, speech::ReadinessState::NeedsKey);
  EXPECT_EQ(read_credential_field(state, "openai", "apiKey"), "");

  test_credentials(state, "openai");
  // With the key gone the test stops before it contacts the host, so the message differs from the
  // one above.
  EXPECT_EQ(state.provider_messages.at("openai"), (ProviderMessage{"No key saved.", "", true}));
}

TEST_F(CredentialFormTest, KeysOutsideEightTo4096PrintableBytesAreRefused) {
  struct Case {
    std::string key;
    bool saved;
  };
  // The lengths test both limits from either side: 7 and 4097 fail, 8 and 4096 pass. The
  // characters "!" and "~" are the first and last accepted ones; a space, the two bytes of an
  // accented letter and the delete character fall outside.
  const std::vector<Case> cases = {
      {std::string(7, 'k'), false},    {std::string(8, '!'), true},
      {std::string(4096, '~'), true},  {std::string(4097, 'k'), false},
      {"sk-with space-inside", false}, {"sk-caf\xc3\xa9-12345678", false},
      {"sk-\x7f-12345678", false},
  };
  for (const Case& c : cases) {
    type(state, "openai", "apiKey", c.key);
    save_credentials(state, "openai");
    EXPECT_EQ(!state.provider_messages.at("openai").is_error, c.saved)
        << c.key.size() << ": " << state.provider_messages.at("openai").text;
    // A key expected in the keyring is looked up with retries; a refused one is looked up once,
    // since its empty answer is the right one.
    EXPECT_EQ(c.saved ? lookup_stored("openai") : lookup("openai"), c.saved ? c.key : "")
        << c.key.size();
    // Empties the keyring for the next case, or a refused key would find the one saved before it.
    forget_credentials(state, "openai");
  }
}

TEST(CredentialForm, WithoutASpeechServiceNothingIsStoredAndTheFormStillClears) {
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  type(state, "openai", "apiKey", "sk-test-12345678");
  save_credentials(state, "openai");
  EXPECT_EQ(state.provider_messages.at("openai").text, "Couldn't save. Check each field.");
  // The failed save must not lose what the user typed.
  EXPECT_EQ(read_credential_field(state, "openai", "apiKey"), "sk-test-12345678");
  test_credentials(state, "openai");
  EXPECT_EQ(state.provider_messages.at("openai"), (ProviderMessage{"Error", "", true}));
  forget_credentials(state, "openai");
  // Forgetting clears the form even though there is no store to remove a key from.
  EXPECT_TRUE(state.field_models.empty());
  EXPECT_TRUE(state.provider_messages.empty());
}

TEST(CredentialForm, FieldKeysSplitAtTheLastDashAndTypingClearsOnlyThatProvider) {
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  // The provider id has a dash itself. In "cred-apple-speech-apiKey" the last dash must end the
  // provider; splitting earlier would take "apple" and clear the wrong message.
  apply_credentials_saved(state, "apple-speech", true);
  apply_credentials_saved(state, "apple", false);
  type(state, "apple-speech", "apiKey", "x");
  EXPECT_FALSE(state.provider_messages.contains("apple-speech"));
  EXPECT_TRUE(state.provider_messages.contains("apple"));
  // One dash cannot separate both a provider and a field from the prefix, and such a key ends the
  // process instead of returning a field.
  EXPECT_DEATH(credential_field_model(state, "cred-openai", true), "malformed credential");
}

TEST(CredentialForm, TestResultsShowTheirOutcomeAndOnlyConnectedIsNoError) {
  struct Case {
    std::uint8_t kind;
    std::string text;
  };
  const std::vector<Case> cases = {
      {0, "The test call failed."},
      {1, "No key saved."},
      {2, "The server is not running."},
      {3, "Connected"},
      {4, "The provider refused this key."},
      {5, "The provider did not answer in time."},
      {7, "Unknown provider."},
      {8, "Kiv couldn't reach the provider. Check the address and your connection."},
  };
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  for (const Case& c : cases) {
    // Set to a different provider than the one reported, so the check below shows that the ids are
    // not compared.
    state.provider_under_test = "other";
    apply_test_result(state, "openai", speech::ProviderTest{"detail", c.kind});
    EXPECT_FALSE(state.provider_under_test);  // any result ends "Testing…"
    // The service's detail is passed on unchanged beside the fixed text.
    EXPECT_EQ(state.provider_messages.at("openai"),
              (ProviderMessage{c.text, "detail", c.kind != 3}));
  }
}

TEST(CredentialForm, JobsOnAWorkerApplyTheirResultOnlyWhenPosted) {
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  std::mutex mutex;
  std::condition_variable posted;
  std::vector<SettingsUiStep> steps;
  // The poster is called on the worker thread, so it just queues the step under the lock and does
  // not touch the state.
  state.job_runner = threaded_job_runner([&](SettingsUiStep step) {
    std::lock_guard lock(mutex);
    steps.push_back(std::move(step));
    posted.notify_all();
  });
  test_credentials(state, "openai");
  // Holds even if the worker is already done, since its result has not been applied yet.
  EXPECT_EQ(state.provider_under_test, "openai");
  std::unique_lock lock(mutex);
  // The condition is checked before waiting, so a step posted before this point is not missed.
  posted.wait(lock, [&] { return !steps.empty(); });
  // Runs the step on the test's thread, which plays the part of the window's thread; this is where
  // the state changes.
  steps.front()(state);
  EXPECT_FALSE(state.provider_under_test);
  EXPECT_EQ(state.provider_messages.at("openai").text, "Error");
}

TEST(VoiceProviderChoice, ProviderModelDetailsAndDeploymentNames) {
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  // The step decides which setting a choice writes: here the cleanup provider, not the
  // transcription one.
  state.voice_step = VoiceStep::cleanup;
  choose_voice_provider(state, "azure");
  EXPECT_EQ(state.settings.cleanup_provider, "azure");
  EXPECT_EQ(state.expanded_provider, "azure");
  toggle_provider_details(state, "azure");
  EXPECT_FALSE(state.expanded_provider);
  toggle_provider_details(state, "openai");
  // One provider is open at a time, so opening this one closes the other.
  toggle_provider_details(state, "azure");
  EXPECT_EQ(state.expanded_provider, "azure");
  choose_voice_provider(state, "azure");  // unchanged copy: nothing sent, details open
  // Two choices of the same provider make one message, and the toggles in between send none.
  EXPECT_EQ(sent->messages.size(), 1u);

  struct Case {
    std::string typed;
    std::optional<std::string> stored;  // none: ignored
  };
  // Blanks around a name are trimmed before the rule applies. 64 characters is the longest name
  // accepted, and an empty text is ignored instead of clearing the stored name.
  const std::vector<Case> cases = {
      {"a", "a"},
      {"team-deploy.prod", "team-deploy.prod"},
      {"  gpt4o-mini \n", "gpt4o-mini"},
      {"-leading", std::nullopt},
      {"two..dots", std::nullopt},
      {std::string(65, 'd'), std::nullopt},
      {std::string(64, 'd'), std::string(64, 'd')},
      {"blank inside", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    // Compared as a whole, because a refused name must leave the one stored by an earlier case.
    // After "-leading" that is still "gpt4o-mini".
    const core::Settings before = state.settings;
    deployment_field_model(state, "azure").text = c.typed;
    commit_deployment(state, VoiceStep::cleanup, "azure");
    if (c.stored)
      EXPECT_EQ(state.settings.speech_models.at("cleanup:azure"), *c.stored) << c.typed;
    else
      EXPECT_EQ(state.settings, before) << c.typed;
  }
  // The same name again stores nothing.
  const std::size_t count = sent->messages.size();
  // The last accepted case stored 64 letters. With a blank in front the text differs, but after
  // trimming it is the same name, so no message goes out.
  deployment_field_model(state, "azure").text = " " + std::string(64, 'd');
  commit_deployment(state, VoiceStep::cleanup, "azure");
  EXPECT_EQ(sent->messages.size(), count);
}

TEST(VoiceProviderSearch, ProvidersAreFoundAndAHitOpensTheirStepAndDetails) {
  auto sent = std::make_shared<Sent>();
  SettingsWindowState state = state_with(sent);
  state.search.text = "deepgram";
  const std::vector<core::SettingsSearchEntry> hits = current_search_results(state);
  ASSERT_FALSE(hits.empty());
  EXPECT_EQ(hits[0].id, "speech-transcribe-deepgram");
  EXPECT_EQ(hits[0].page, static_cast<int>(SettingsPage::voice));

  // Starts from the other step, so the jump has to change it to reach the transcription provider.
  state.voice_step = VoiceStep::cleanup;
  oskel::WindowRequests requests;
  // The hit's id carries the step and the provider, and the jump takes both from it.
  jump_to_search_hit(state, SettingsPage::voice, hits[0].id, requests, Clock::now());
  EXPECT_EQ(state.page, SettingsPage::voice);
  EXPECT_EQ(state.voice_step, VoiceStep::transcribe);
  EXPECT_EQ(state.expanded_provider, "deepgram");
  // A change of step closes the details; a page row names no provider.
  jump_to_search_hit(state, SettingsPage::voice, "speech-cleanup-clean", requests, Clock::now());
  EXPECT_EQ(state.voice_step, VoiceStep::cleanup);
  EXPECT_FALSE(state.expanded_provider);
}

}  // namespace
}  // namespace kiv::settings_window
