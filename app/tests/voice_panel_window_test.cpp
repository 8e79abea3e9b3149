// The voice panel's window: the cost mapping of a voice note, its scenes,
// and one dictation end to end — the test microphone (espeak-ng speech
// through ALSA) recorded by the panel, a loopback transcription provider
// that answers as the real one does, and the text pasted into a focused
// X window on a private X server.

#include "kiv-app/voice_panel_window.h"
#include "kiv-app/note_writes.h"

#include <gtest/gtest.h>
#include <poll.h>

#include <chrono>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>
#include <semaphore>
#include <span>
#include <thread>

#include "audio/audio_input.h"
#include "json/json.h"
#include "kiv-app/main_window_view.h"
#include "kiv-app/note_links.h"
#include "kiv-i18n/translate.h"
#include "kiv-speech/providers/http_transport.h"
#include "kiv-speech/providers/provider_catalog.h"
#include "kiv-win-panels/voice_recorder.h"
#include "oskel-app/posted_closure.h"
#include "oskel-app/runtime_frames.h"
#include "oskel-runtime/scroll_lookup.h"
#include "pasting_window.h"
#include "testkit/http_server.h"
#include "testkit_alsa/alsa_test_config.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_temp_folder/temp_folder.h"
#include "x11_testkit/xvfb.h"

namespace kiv::app {
namespace {

using panels::VoicePhase;

std::string scalar(const yaml::Node& mapping, std::string_view key) {
  for (const yaml::MapEntry& entry : mapping.entries)
    if (entry.key.text == key) return entry.value.is_scalar() ? entry.value.text : "<mapping>";
  return "<none>";
}

std::vector<std::string> keys_of(const yaml::Node& mapping) {
  std::vector<std::string> keys;
  for (const yaml::MapEntry& entry : mapping.entries) keys.push_back(entry.key.text);
  return keys;
}

TEST(VoiceNoteCost, TotalsAndStepsAsTheNoteStoresThem) {
  struct Case {
    double total;
    std::string text;  // the scalar as written
    bool is_null;
  };
  const std::vector<Case> cases = {
      {0.0, "0", false},
      {3.0, "3", false},
      {0.0012, "0.0012", false},
      {std::numeric_limits<double>::quiet_NaN(), "", true},
      {std::numeric_limits<double>::infinity(), "", true},
      {1e300, "1e+300", false},
  };
  for (const Case& c : cases) {
    speech::DictationFigures figures;
    figures.cost = c.total;
    const yaml::Node cost = voice_note_cost(figures);
    ASSERT_EQ(keys_of(cost), std::vector<std::string>{"total"});
    const yaml::Node& total = cost.entries[0].value;
    if (c.is_null) {
      EXPECT_EQ(total, yaml::Node::null()) << c.total;
    } else {
      EXPECT_EQ(total.text, c.text);
      EXPECT_EQ(total, yaml::Node::plain(c.text));
    }
  }
  // Only the steps with figures, transcription first; each "cost" then "model".
  speech::DictationFigures both;
  both.cost = 0.0012;
  both.cleanup = speech::StepCost{"gpt-4o-mini", 0.0002};
  both.transcription = speech::StepCost{"whisper-1", 0.001};
  const yaml::Node cost = voice_note_cost(both);
  EXPECT_EQ(keys_of(cost), (std::vector<std::string>{"total", "transcription", "cleanup"}));
  EXPECT_EQ(keys_of(cost.entries[1].value), (std::vector<std::string>{"cost", "model"}));
  EXPECT_EQ(scalar(cost.entries[1].value, "model"), "whisper-1");
  EXPECT_EQ(scalar(cost.entries[2].value, "cost"), "0.0002");
  speech::DictationFigures transcribed_only;
  transcribed_only.transcription = speech::StepCost{"Local models", 0};
  EXPECT_EQ(keys_of(voice_note_cost(transcribed_only)),
            (std::vector<std::string>{"total", "transcription"}));
}

TEST(VoiceDictationPrefs, AVoiceEditNeverCleansItsInstruction) {
  core::Settings settings;
  settings.clean_transcripts = true;
  settings.transcribe_provider = "openai";
  settings.speech_models = {{"transcribe:openai", "whisper-1"}};
  settings.locale = "de";
  EXPECT_TRUE(dictation_prefs(settings, false).clean_transcripts);
  const speech::DictationPrefs edit = dictation_prefs(settings, true);
  EXPECT_FALSE(edit.clean_transcripts);
  EXPECT_EQ(edit.transcribe_provider, "openai");
  EXPECT_EQ(edit.language, "de");
  EXPECT_EQ(edit.speech_models.at("transcribe:openai"), "whisper-1");
}

TEST(VoicePanelScenes, SixteenSampleStatesInTheirOrder) {
  std::vector<std::string> names;
  for (const oskel::WindowScene& scene : voice_panel_scenes()) names.push_back(scene.name);
  EXPECT_EQ(names,
            (std::vector<std::string>{"notch-dictating", "notch-transcribing", "notch-error",
                                      "notch-rest", "asking", "recording", "dictating",
                                      "transcribing", "cleaning", "downloading", "cost",
                                      "model-needed", "error", "denied", "failed", "notice"}));
}

// A failed recording says why, and the problem row's button answers the
// pointer like every notch button.
TEST(VoicePanelScenes, AFailedTakeShowsTheFailureAndAHoverFilledRetry) {
  VoicePanelSlot voice = voice_panel_slot(HostSender{}, VoiceServices{});
  std::unique_ptr<oskel::WindowFrames> frames = voice.slot.spec.make_frames();
  const auto failed =
      std::ranges::find(voice.slot.spec.scenes, std::string("failed"), &oskel::WindowScene::name);
  ASSERT_NE(failed, voice.slot.spec.scenes.end());
  failed->apply(*frames);
  frames->window_resized(1.0f, 280.0f, 52.0f);
  frames->runtime_core()->tree.dirty = 1;
  frames->set_frame_instant(std::chrono::steady_clock::now());
  frames->frame_tick(0, 1.0 / 60.0);
  const oskel::WindowRuntimeCore& core = *frames->runtime_core();
  bool message = false;
  const oskel::RetainedNode* retry = nullptr;
  for (std::size_t i = 0; i < core.tree.nodes.size() && i < core.tree.live_node_count; ++i) {
    const oskel::RetainedNode& node = core.tree.nodes[i];
    if (node.taken) continue;
    if (node.text && node.text->text == "Couldn't record: no input device") message = true;
    if (node.key == "retry") retry = &node;
  }
  EXPECT_TRUE(message);
  ASSERT_TRUE(retry);
  EXPECT_GT(retry->appearance.state_color_a.a, 0.0f);
}

// The launch commands reach the panel through its posts, choosing by the
// panel's own flags. Without a microphone every take fails at once, which
// leaves the panel showing a settled failure.
TEST(VoiceLaunchCommands, StartRestartFinishAndCancelReachThePanel) {
  VoicePanelSlot voice = voice_panel_slot(HostSender{}, VoiceServices{});
  std::unique_ptr<oskel::WindowFrames> frames = voice.slot.spec.make_frames();
  panels::VoicePanelState& panel =
      *dynamic_cast<oskel::RuntimeFrames<VoiceWindowState>&>(*frames).state().panel;
  AppState state;
  state.services.emplace();
  state.services->voice_panel = voice.link;
  const auto run = [&](LaunchKind kind, std::uint8_t phase) {
    run_launch_command(state, LaunchCommand{kind, phase});
    while (true) {
      auto closures = voice.slot.spec.app->take_closures();
      if (closures.empty()) break;
      for (auto& closure : closures) {
        oskel::WindowRequests requests;
        closure(*frames, requests);
      }
    }
  };
  const panels::VoiceSharedFlags& flags = *voice.link->flags;

  // Where the window goes: the notch at the top edge of the display under
  // the pointer, the pill 56 points above its bottom edge; shown without
  // taking the focus.
  const auto shown_at = [&](bool from_bottom, float offset) {
    auto pending = voice.slot.spec.app->take_requests();
    EXPECT_EQ(pending.visibility, oskel::VisibilityRequest::show);
    ASSERT_TRUE(pending.placement);
    EXPECT_TRUE(std::holds_alternative<oskel::OutputUnderPointer>(pending.placement->selector));
    const auto* anchored = std::get_if<oskel::AnchoredPlacement>(&pending.placement->mode);
    ASSERT_TRUE(anchored);
    EXPECT_EQ(anchored->h_anchor, oskel::HorizontalAnchor::centre);
    EXPECT_EQ(anchored->from_bottom, from_bottom);
    EXPECT_EQ(anchored->v_offset, offset);
  };

  run(LaunchKind::dictate, 0);
  EXPECT_EQ(panel.mode(), panels::VoiceMode::Dictate);
  EXPECT_EQ(panel.phase(), VoicePhase::Failed);
  EXPECT_EQ(flags.settled.load(), 1);
  EXPECT_TRUE(panel.look().expanded);
  shown_at(false, 0);
  const std::uint64_t first = panel.take();

  // A start over a settled take restarts: the old one ends, a new one begins.
  run(LaunchKind::dictate, 0);
  EXPECT_EQ(panel.take(), first + 2);
  EXPECT_EQ(flags.active.load(), 1);

  // A finish of a take that shows its failure dismisses it.
  run(LaunchKind::dictate, 1);
  EXPECT_EQ(flags.active.load(), 0);
  EXPECT_EQ(panel.take(), first + 3);

  // Without an open take, finish and cancel send nothing; cancel-voice
  // (Escape from the capture keys) is sent whatever the panel shows.
  run(LaunchKind::voice_note, 1);
  run(LaunchKind::voice_note, 2);
  EXPECT_EQ(panel.take(), first + 3);
  run(LaunchKind::cancel_voice, 0);
  EXPECT_EQ(panel.take(), first + 4);

  // A voice note toggled while one is open finishes it.
  run(LaunchKind::voice_note, 3);
  EXPECT_EQ(panel.mode(), panels::VoiceMode::VoiceNote);
  EXPECT_EQ(flags.mode_plus_one.load(), 1);
  EXPECT_FALSE(panel.look().expanded);
  shown_at(true, 56);
  run(LaunchKind::voice_note, 3);
  EXPECT_EQ(flags.active.load(), 0);
}

// A microphone that hears what the test says: the levels handed to it go to
// the panel as the meter thread's do.
class HeldRecorder : public panels::VoiceRecorder {
 public:
  bool can_record() override { return true; }
  std::expected<std::unique_ptr<panels::RecordingHandle>, panels::RecordStartFailure>
  start_recording(std::function<void(std::span<const float>)> levels,
                  std::function<void()>) override {
    std::lock_guard lock(m_lock);
    m_levels = std::move(levels);
    return std::make_unique<Held>();
  }
  std::function<void(std::span<const float>)> levels() {
    std::lock_guard lock(m_lock);
    return m_levels;
  }

 private:
  struct Held : panels::RecordingHandle {
    void stop() override {}
    std::optional<std::string> finish() override { return std::nullopt; }
    bool device_lost() override { return false; }
  };
  std::mutex m_lock;
  std::function<void(std::span<const float>)> m_levels;
};

// While a take records, a new level moves the meter's bars without a view
// build, to where a build with those levels puts them.
TEST(VoicePanelMeter, ALevelMovesTheBarsWithoutAViewBuild) {
  auto recorder = std::make_shared<HeldRecorder>();
  VoiceServices services;
  services.recorder = recorder;
  VoicePanelSlot voice = voice_panel_slot(HostSender{}, services);
  std::unique_ptr<oskel::WindowFrames> frames = voice.slot.spec.make_frames();
  const panels::VoicePanelState& panel =
      *dynamic_cast<oskel::RuntimeFrames<VoiceWindowState>&>(*frames).state().panel;
  const oskel::WindowRuntimeCore& core = *frames->runtime_core();
  frames->window_resized(1.0f, 372.0f, 84.0f);
  // As the window host runs them: a post that changed what shows builds the view.
  bool built = false;
  const auto frame = [&] {
    built = false;
    for (auto& closure : voice.slot.spec.app->take_closures())
      built |= oskel::run_posted_closure(*frames, std::move(closure));
    frames->frame_tick(0, 1.0 / 60.0);
  };
  post_voice_start(*voice.link, panels::VoiceMode::Dictate);
  for (int i = 0; i < 1000 && !(panel.phase() == VoicePhase::Recording && recorder->levels());
       ++i) {
    frame();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  ASSERT_EQ(panel.phase(), VoicePhase::Recording);
  frame();

  const auto bars = [&] {
    std::vector<std::array<float, 4>> painted;
    const auto row = oskel::find_live_node_by_key(core, "wave");
    if (!row) return painted;
    // In the row, which may still be moving in with the notch.
    const oskel::Vec4& in = core.paint.rects.at(*row);
    for (std::size_t i = 1; i <= panels::kLevelBars; ++i) {
      const oskel::Vec4& r = core.paint.rects.at(*row + i);
      painted.push_back({r.x - in.x, r.y - in.y, r.z, r.w});
    }
    return painted;
  };
  const auto say = [&](float loudest) {
    std::vector<float> levels(panels::kLevelBars);
    for (std::size_t i = 0; i < levels.size(); ++i)
      levels[i] = loudest * static_cast<float>(i + 1) / static_cast<float>(levels.size());
    recorder->levels()(levels);
  };
  // The first levels bind the bars to their live values, with one build.
  say(0.5f);
  frame();
  EXPECT_TRUE(built);
  const std::vector<std::array<float, 4>> half = bars();
  ASSERT_EQ(half.size(), panels::kLevelBars);

  for (const float loudest : {1.0f, 0.2f}) {
    say(loudest);
    const std::uint64_t commits = core.tree.commit_serial;
    frame();
    EXPECT_FALSE(built) << loudest;
    // Moved bars come to rest on whole pixels as built ones stand.
    for (int i = 0; i < 30; ++i) frame();
    EXPECT_EQ(core.tree.commit_serial, commits) << loudest;
    const std::vector<std::array<float, 4>> moved = bars();
    EXPECT_NE(moved, half) << loudest;
    // The loudest bar is the newest, at the end of the row.
    EXPECT_NEAR(moved.back()[3], std::round(loudest * 86.0f + 14.0f) * 28.0f / 100.0f, 1.0f);
    frames->mark_dirty();
    frame();
    EXPECT_GT(core.tree.commit_serial, commits);
    EXPECT_EQ(bars(), moved) << loudest;
  }
}

// Every provider at the loopback server, with an OpenAI key.
speech::SpeechBackends loopback_backends(const std::string& origin) {
  speech::ProviderHosts hosts;
  for (const auto& [id, host] : speech::default_provider_hosts()) hosts[id] = origin;
  speech::SpeechBackends backends;
  backends.transport = speech::new_http_transport();
  backends.providers = std::make_shared<const std::vector<speech::ProviderInfo>>(
      speech::build_provider_catalog(hosts));
  backends.load_credentials = [](std::string_view id) -> std::optional<speech::Credentials> {
    if (id != "openai") return std::nullopt;
    speech::Credentials list;
    list.push_back({"apiKey", SecretString(std::string("sk-test-1234"))});
    return list;
  };
  backends.environment_languages = std::vector<std::string>{"en-US"};
  return backends;
}

// Speech whose chosen local model is missing until it is downloaded: the
// download reports its progress one step at a time, as the test lets it,
// and then dictation goes to the real speech work.
class ModelNeededSpeech : public VoiceSpeech {
 public:
  explicit ModelNeededSpeech(std::shared_ptr<VoiceSpeech> inner) : m_inner(std::move(inner)) {}

  panels::DictationResult dictate(const speech::DictationPrefs& settings,
                                  const std::string& samples,
                                  const std::function<void(const panels::DictationStatus&)>& status,
                                  const speech::CancelToken& cancel) override {
    if (!downloaded) {
      panels::DictationResult result;
      result.kind = panels::DictationResult::Kind::failed;
      result.text = std::string(panels::kSpeechModelNeeded);
      return result;
    }
    return m_inner->dictate(settings, samples, status, cancel);
  }
  void prepare(const speech::DictationPrefs&) override {}
  speech::DownloadProgress download_model(const speech::DictationPrefs&,
                                          speech::ProgressListener progress) override {
    using speech::ProgressKind;
    // Without a total nothing is shown but the waiting text.
    (*progress)({.done = 5, .total = 0, .kind = ProgressKind::downloading});
    for (const std::uint64_t done : {1u, 2u, 4u}) {
      (*progress)({.done = done, .total = 3, .kind = ProgressKind::downloading});
      step.acquire();
    }
    downloaded = true;
    return {.kind = ProgressKind::ready};
  }
  void cancel_model_download(const speech::DictationPrefs&) override {}
  Result<std::string> edit_text(const speech::DictationPrefs& settings,
                                const std::string& selection, const std::string& instruction,
                                const speech::CancelToken& cancel) override {
    return m_inner->edit_text(settings, selection, instruction, cancel);
  }

  std::counting_semaphore<8> step{0};
  std::atomic<bool> downloaded{false};

 private:
  std::shared_ptr<VoiceSpeech> m_inner;
};

// The test microphone, a loopback transcription provider, a focused window
// that pastes, and the voice panel with this thread as its event loop.
class VoicePanelEndToEnd : public ::testing::Test {
 protected:
  // One X server for the suite: the clipboard's connection lives as long
  // as the process, as it does in the program.
  static void SetUpTestSuite() {
    auto started = testkit::XvfbServer::start();
    if (started) server = new testkit::XvfbServer(std::move(*started));
  }
  static void TearDownTestSuite() {
    delete server;
    server = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(server) << "no X server";
    auto speech = testkit::make_speech_raw(folder.path(), "speech", kSentence);
    ASSERT_TRUE(speech) << speech.error().message;
    alsa.emplace(folder.path(),
                 std::vector<testkit::TestPcm>{
                     {"default", "Test Microphone", testkit::TestPcm::Kind::file, *speech}});
    origin = provider.url("/");
    origin.pop_back();

    core::Settings settings;
    settings.transcribe_provider = "openai";
    // The clean-up model is asked only by a voice edit.
    settings.cleanup_provider = "openai";
    settings.clean_transcripts = false;
    settings.locale = "en";
    model = std::make_shared<ui::AppModel>(ui::AppModelFields{settings, {}, 0, 0, 0});
    build_panel(nullptr);
    window.emplace();
  }

  // The panel over the real speech work, or over what `wrap` puts in front
  // of it.
  void build_panel(
      const std::function<std::shared_ptr<VoiceSpeech>(std::shared_ptr<VoiceSpeech>)>& wrap) {
    VoiceServices services = voice_services(std::nullopt);
    services.speech = voice_speech(std::nullopt, loopback_backends(origin));
    if (wrap) services.speech = wrap(services.speech);
    voice = voice_panel_slot(HostSender{model, main}, std::move(services));
    frames = voice.slot.spec.make_frames();
    state = &dynamic_cast<oskel::RuntimeFrames<VoiceWindowState>&>(*frames).state();
  }

  // Runs the panel's posted closures, in order, until `done` (or a guard of
  // three minutes against a hang).
  bool pump_until(const std::function<bool()>& done) {
    const auto guard = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (!done() && std::chrono::steady_clock::now() < guard) {
      auto closures = voice.slot.spec.app->take_closures();
      for (auto& closure : closures) {
        oskel::WindowRequests requests;
        closure(*frames, requests);
      }
      window->poll(server->display());
      if (closures.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return done();
  }

  // Starts a take in `mode`, waits for the recording, finishes it and waits
  // until the take has ended.
  void take(panels::VoiceMode mode) {
    post_voice_start(*voice.link, mode);
    ASSERT_TRUE(pump_until([&] { return state->panel->phase() != VoicePhase::Asking; }));
    ASSERT_EQ(state->panel->phase(), VoicePhase::Recording) << state->panel->status();
    EXPECT_EQ(voice.link->flags->active.load(), 1);
    EXPECT_EQ(voice.link->flags->mode_plus_one.load(), static_cast<int>(mode) + 1);
    // The test microphone ends by itself once its file is read; a finish
    // from the main application meanwhile is the same finish.
    post_voice_finish(*voice.link);
    // Done when the take has ended (and its text arrived), or shows a
    // failure that waits for the user.
    ASSERT_TRUE(pump_until([&] {
      return voice.link->flags->settled.load() == 1 ||
             (voice.link->flags->active.load() == 0 &&
              (mode == panels::VoiceMode::VoiceNote || !window->text.empty()));
    }));
    ASSERT_EQ(voice.link->flags->active.load(), 0)
        << "phase " << static_cast<int>(state->panel->phase()) << ": " << state->panel->status();
  }

  std::string origin;
  static constexpr const char* kSentence = "buy milk and eggs tomorrow";
  static constexpr const char* kEdited = "Sure: <result>\nBuy oat milk tomorrow\n</result>";
  testkit::ScopedEnv wayland{"WAYLAND_DISPLAY", nullptr};
  testkit::ScopedEnv session{"XDG_SESSION_TYPE", "x11"};
  static inline testkit::XvfbServer* server = nullptr;
  testkit::TempFolder folder;
  std::optional<testkit::AlsaTestConfig> alsa;
  testkit::HttpServer provider{[](const testkit::RecordedRequest& request) {
    if (request.target.starts_with("/v1/audio/transcriptions"))
      return testkit::ScriptedReply{200,
                                    {{"Content-Type", "application/json"}},
                                    json::dump_json(json::Json{{"text", kSentence}})};
    if (request.target.starts_with("/v1/chat/completions")) {
      const json::Json reply = {
          {"choices", json::Json::array({{{"message", {{"content", kEdited}}}}})}};
      return testkit::ScriptedReply{
          200, {{"Content-Type", "application/json"}}, json::dump_json(reply)};
    }
    return testkit::ScriptedReply{404, {}, "no route"};
  }};
  ui::SharedAppModel model;
  std::shared_ptr<oskel::WindowAppHandle> main = std::make_shared<oskel::WindowAppHandle>();
  VoicePanelSlot voice;
  std::unique_ptr<oskel::WindowFrames> frames;
  VoiceWindowState* state = nullptr;
  std::optional<testkit::PastingWindow> window;
};

TEST_F(VoicePanelEndToEnd, ADictationIsHeardTranscribedAndPastedIntoTheFocusedWindow) {
  take(panels::VoiceMode::Dictate);
  EXPECT_EQ(window->text, kSentence);
  // The provider got the recording as a WAV upload.
  const auto requests = provider.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].body.find("RIFF"), std::string::npos);
  EXPECT_EQ(requests[0].header("authorization"), "Bearer sk-test-1234");
  // The main application heard of the dictation (for its recent list).
  EXPECT_EQ(main->take_closures().size(), 1u);
}

TEST_F(VoicePanelEndToEnd, AVoiceEditTypesTheModelsRewriteOverTheSelection) {
  auto selected = testkit::run_x11_tool(server->display(), "sh",
                                        {"-c", "printf 'buy milk' | xclip -selection primary"});
  ASSERT_TRUE(selected) << selected.error().message;
  take(panels::VoiceMode::VoiceEdit);
  EXPECT_EQ(window->text, "Buy oat milk tomorrow");
  // The spoken instruction and the selection went to the model, untrimmed.
  std::vector<testkit::RecordedRequest> chats;
  for (const auto& request : provider.requests())
    if (request.target.starts_with("/v1/chat/completions")) chats.push_back(request);
  ASSERT_EQ(chats.size(), 1u);
  EXPECT_NE(chats[0].body.find(kSentence), std::string::npos);
  EXPECT_NE(chats[0].body.find("buy milk"), std::string::npos);
  // An edit is no dictation: nothing for the recent list.
  EXPECT_TRUE(main->take_closures().empty());
}

TEST_F(VoicePanelEndToEnd, AVoiceNoteLandsInTheVaultWithItsTranscriptAndCost) {
  take(panels::VoiceMode::VoiceNote);
  EXPECT_TRUE(window->text.empty());
  // The main application creates the note it was handed.
  auto vault = core::open_vault(folder.path() / "vault");
  ASSERT_TRUE(vault);
  AppStateEnvironment environment;
  environment.tooling = true;
  environment.vault = *vault;
  AppState app = make_app_state(std::move(environment));
  auto main_frames =
      oskel::make_runtime_frames<AppState>("Inter", std::move(app), &main_window_view);
  auto closures = main->take_closures();
  ASSERT_EQ(closures.size(), 1u);
  oskel::WindowRequests requests;
  closures[0](*main_frames, requests);
  finish_note_writes(main_frames->state());  // the note is written on the save thread
  const auto& notes = main_frames->state().notes;
  ASSERT_EQ(notes.size(), 1u);
  ASSERT_TRUE(notes[0]);
  EXPECT_EQ(notes[0]->body, kSentence);
  EXPECT_EQ(notes[0]->note.source, "voice");
  EXPECT_EQ(notes[0]->note.transcript, kSentence);
  std::ifstream file(folder.path() / "vault" / notes[0]->file_name);
  const std::string written((std::istreambuf_iterator<char>(file)), {});
  EXPECT_NE(written.find("total: 0"), std::string::npos) << written;
  EXPECT_NE(written.find("transcription:"), std::string::npos) << written;
}

TEST_F(VoicePanelEndToEnd, AMissingModelIsFetchedAndTheWaitingTakeIsTranscribed) {
  std::shared_ptr<ModelNeededSpeech> speech;
  build_panel([&](std::shared_ptr<VoiceSpeech> inner) {
    speech = std::make_shared<ModelNeededSpeech>(std::move(inner));
    return speech;
  });
  post_voice_start(*voice.link, panels::VoiceMode::Dictate);
  ASSERT_TRUE(pump_until([&] { return state->panel->phase() == VoicePhase::Recording; }));
  post_voice_finish(*voice.link);
  ASSERT_TRUE(pump_until([&] { return state->panel->phase() == VoicePhase::Error; }));
  EXPECT_EQ(state->panel->status(), panels::kSpeechModelNeeded);
  EXPECT_EQ(voice.link->flags->settled.load(), 1);

  // The panel's primary button downloads the model for the waiting take.
  state->panel->primary_action();
  EXPECT_EQ(state->panel->phase(), VoicePhase::Working);
  EXPECT_EQ(state->panel->status(), i18n::i18n_translate(i18n::kEnglish, "voice.downloading"));
  EXPECT_EQ(voice.link->flags->settled.load(), 0);
  for (const int percent : {33, 67, 100}) {
    const std::string shown =
        i18n::i18n_translate(i18n::kEnglish, "voice.model", {{"percent", percent}});
    EXPECT_TRUE(pump_until([&] { return state->panel->status() == shown; })) << shown;
    EXPECT_EQ(state->panel->phase(), VoicePhase::Working);
    speech->step.release();
  }

  // In place: the take's samples are transcribed, once, and the text
  // reaches the focused window.
  ASSERT_TRUE(pump_until([&] {
    return voice.link->flags->active.load() == 0 && !window->text.empty();
  })) << state->panel->status();
  EXPECT_EQ(window->text, kSentence);
  EXPECT_EQ(provider.requests().size(), 1u);
}

}  // namespace
}  // namespace kiv::app
