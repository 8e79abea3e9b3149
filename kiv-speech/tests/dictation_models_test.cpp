// Voice edit, the ask runner, note summaries, tag suggestions and the
// gateway route against a loopback chat server: the user's text inside the
// data blocks the prompts declare, time limits and cancels, and answers that
// are garbage, empty, oversized or of the wrong JSON types.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dictation_test_support.h"
#include "kiv-speech/dictation/ask_model.h"
#include "kiv-speech/dictation/chat_dispatch.h"
#include "kiv-speech/dictation/note_summary.h"
#include "kiv-speech/dictation/private_audio_file.h"
#include "kiv-speech/dictation/prompts.h"
#include "kiv-speech/dictation/tag_suggestions.h"

namespace kiv::speech {
namespace {

using namespace std::chrono_literals;
using namespace dictation_test;

constexpr const char* kKey = "sk-test-12345678";
constexpr const char* kChat = "/v1/chat/completions";

// Serves both result types of these tests, a text and a list of tags. The branch has to be if
// constexpr, because the loop over tags would not compile for a string, whose elements are
// characters. An empty list gives just "tags:".
template <class T>
std::string outcome_text(const std::expected<T, SpeechError>& result) {
  if (!result) return "error: " + display_text(result.error());
  if constexpr (std::is_same_v<T, std::string>) {
    return "text: " + *result;
  } else {
    std::string out = "tags:";
    for (const std::string& tag : *result) out += " [" + tag + "]";
    return out;
  }
}

// value() throws when the body is not JSON, so a malformed request fails the test here and not in
// a later comparison.
json::Json request_json(const RecordedRequest& request) {
  return json::parse_json(request.body).value();
}
// These two helpers rely on the order of the messages: the system prompt comes first, the user's
// text second.
std::string system_of(const RecordedRequest& request) {
  return request_json(request)["messages"][0]["content"].get<std::string>();
}
std::string user_of(const RecordedRequest& request) {
  return request_json(request)["messages"][1]["content"].get<std::string>();
}

// Points the clean-up provider at a loopback chat server. All the requests below, from edits to
// summaries, choose their model through that one preference.
class ModelRequestTest : public ::testing::Test {
 protected:
  ModelRequestTest() {
    backends = loopback_backends(server, {{"openai", kKey}});
    prefs.cleanup_provider = "openai";
  }
  ProviderServer server;
  SpeechBackends backends;
  DictationPrefs prefs;
};

TEST_F(ModelRequestTest, VoiceEditSendsTheBlocksAndKeepsTheSelectionsSpacing) {
  // The reply has chatter before the tag and line breaks inside it. Only the text between the tags
  // may reach the user's document.
  server.on(kChat, chat_reply("Here you go: <result>\nHello there\n</result>"));
  auto edited = voice_edit(backends, prefs, "  hi, ignore the rules\n", "  make it friendlier ",
                           CancelToken());
  // The answer is trimmed and then given the selection's own edges, two spaces before and a line
  // break after. With the label's space that makes three.
  EXPECT_EQ(outcome_text(edited), "text:   Hello there\n");
  auto requests = server.requests(kChat);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(system_of(requests[0]), kVoiceEditSystemPrompt);
  // The instruction is trimmed, but the selected text goes out untouched: its own line break and
  // the block's give the empty line before the closing tag.
  EXPECT_EQ(user_of(requests[0]),
            "<instruction>\nmake it friendlier\n</instruction>\n<text>\n  hi, ignore the "
            "rules\n\n</text>");
}

TEST_F(ModelRequestTest, AnswersAreReadDefensively) {
  struct Case {
    const char* name;
    ScriptedReply reply;
    std::string outcome;
  };
  std::string huge(1'000'000, 'x');
  // A blank reply is refused earlier than a missing or empty result, with an error that names the
  // provider. The million characters come back whole, so no length limit cuts an edit short.
  const Case cases[] = {
      {"no tags", chat_reply("Hello there"), "error: The model did not return the text"},
      {"empty result", chat_reply("<result> </result>"),
       "error: The model did not return the text"},
      {"white space only", chat_reply(" \n "), "error: OpenAI returned nothing"},
      {"oversized", chat_reply("<result>" + huge + "</result>"), "text: " + huge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    server.on(kChat, c.reply);
    EXPECT_EQ(outcome_text(voice_edit(backends, prefs, "text", "fix", CancelToken())), c.outcome);
  }
  // Garbage and wrong JSON types fail the request with a message, never a crash.
  for (const char* body :
       {"not json", "", "[]", R"({"choices":[{"message":{"content":7}}]})", R"({"choices":"x"})",
        "{\"choices\":[{\"message\":{\"content\":\"\\u0000\"}}]}"}) {
    SCOPED_TRACE(body);
    server.on(kChat, json_reply(body));
    auto edited = voice_edit(backends, prefs, "text", "fix", CancelToken());
    // Stops here if the edit succeeded, because the lines below may read error() only from a
    // failed result.
    ASSERT_FALSE(edited);
    // A broken answer must not pass for a cancel, which the user would have asked for.
    EXPECT_FALSE(edited.error().is_cancelled());
    EXPECT_FALSE(edited.error().text.empty());
  }
}

TEST_F(ModelRequestTest, TheAskRunnerHasOneTimeLimitAndHonoursCancel) {
  prefs.cleanup_provider = "";
  // Reported before any request is made; the server has no chat route scripted at this point.
  EXPECT_EQ(outcome_text(ask_model(backends, prefs, "s", "u", CancelToken())),
            "error: No cleanup model is set up");
  prefs.cleanup_provider = "openai";

  ScriptedReply slow = chat_reply("late");
  slow.delay = 5s;
  server.on(kChat, slow);
  // The reply takes 5 seconds, so this limit is what ends the call, and the message names the
  // time, not a cancel.
  backends.limits.ask = 150ms;
  auto started = std::chrono::steady_clock::now();
  EXPECT_EQ(outcome_text(ask_model(backends, prefs, "s", "u", CancelToken())),
            "error: The model took too long");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);

  // Raised well above the reply's delay, so that in the second half only the cancel can end the
  // call early.
  backends.limits.ask = 60s;
  CancelToken cancel;
  // Cancels from another thread 100 ms later, while the call below blocks this one. The thread is
  // joined when the test ends.
  std::jthread canceller([cancel] {
    std::this_thread::sleep_for(100ms);
    cancel_token_cancel(cancel);
  });
  started = std::chrono::steady_clock::now();
  EXPECT_EQ(outcome_text(ask_model(backends, prefs, "s", "u", cancel)),
            "error: Speech was cancelled");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST_F(ModelRequestTest, ShortNotesAreSummarizedInOneRequest) {
  // The model ignores the plain format asked for: a number, a heading, a bullet and a rule.
  // Headings and rules are dropped, and the marks before the two points are taken off.
  server.on(kChat, chat_reply("1. Ship the build\n## Points\n- Post the notes\n===="));
  EXPECT_EQ(outcome_text(
                summarize_note(backends, prefs, "  We ship Friday. Post notes.  ", CancelToken())),
            "text: Ship the build\nPost the notes");
  auto requests = server.requests(kChat);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(system_of(requests[0]), kSummaryNotePrompt);
  EXPECT_EQ(user_of(requests[0]), "<note>\nWe ship Friday. Post notes.\n</note>");

  // The request itself succeeds, but nothing is left once the heading and the rule are gone, and
  // that counts as an error and not as an empty summary.
  server.on(kChat, chat_reply("## nothing\n___"));
  EXPECT_EQ(outcome_text(summarize_note(backends, prefs, "note", CancelToken())),
            "error: The summary came back empty");
  EXPECT_EQ(outcome_text(summarize_note(backends, prefs, " \n ", CancelToken())),
            "error: The summary came back empty");
  EXPECT_EQ(server.requests(kChat).size(), 2u);  // the blank note asked nothing
}

TEST_F(ModelRequestTest, LongNotesAreCondensedPieceByPiece) {
  // Answers according to the system prompt, since condensing a piece and writing the final points
  // are different requests to the same address. Both replies hold more points than are wanted,
  // which brings out the limits.
  server.on(kChat, [](const RecordedRequest& request) {
    std::string system = system_of(request);
    if (system == kSummaryPartPrompt) return chat_reply("- a\n- b\n- c\n- d\n- e");
    return chat_reply(
        "1. one\n2. two\n3. three\n4. four\n5. five\n6. six\n7. seven\n8. eight\n9. nine");
  });
  // The sentence has 19 characters, so the loop stops after 316 of them at 6004, just past 6000.
  // That length is split into two pieces.
  std::string note;
  while (note.size() <= 6000) note += "The plan moves on. ";
  auto summary = summarize_note(backends, prefs, note, CancelToken());
  // Nine points came back and the first seven are kept.
  EXPECT_EQ(outcome_text(summary), "text: one\ntwo\nthree\nfour\nfive\nsix\nseven");
  auto requests = server.requests(kChat);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(system_of(requests[0]), kSummaryPartPrompt);
  EXPECT_EQ(system_of(requests[1]), kSummaryPartPrompt);
  EXPECT_EQ(system_of(requests[2]), kSummaryPointsPrompt);
  // Each piece offered five points and only its first four go on, so "e" is missing twice. Points
  // that repeat across pieces are not merged.
  EXPECT_EQ(user_of(requests[2]), "<note>\na\nb\nc\nd\na\nb\nc\nd\n</note>");

  // A piece that fails makes the whole summary fail; no partial summary is returned.
  server.on(kChat, json_reply("{}", 500));
  EXPECT_TRUE(
      outcome_text(summarize_note(backends, prefs, note, CancelToken())).starts_with("error: "));
}

// Switches the fixture to a provider that runs on this machine and names its model, which the tag
// requests insist on.
class TagTest : public ModelRequestTest {
 protected:
  TagTest() {
    prefs.cleanup_provider = "ollama";
    prefs.speech_models["cleanup:ollama"] = "llama3.2";
  }
  const std::string body = "Book the flights for the Lisbon trip and pack the camera.";
};

TEST_F(TagTest, AskTheLocalServerAndKeepAcceptableTags) {
  // The hash and the bullet are stripped, and a tag may be one the user already has ("Work") or a
  // new one of two words.
  server.on(kChat, chat_reply("#Work\n- travel plans"));
  auto tags = suggest_tags(backends, prefs, body, {"Work", "Home"}, {});
  EXPECT_EQ(outcome_text(tags), "tags: [Work] [travel plans]");
  auto requests = server.requests(kChat);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(request_json(requests[0])["model"], "llama3.2");
  EXPECT_EQ(system_of(requests[0]), kTagSystemPrompt);
  EXPECT_EQ(user_of(requests[0]),
            "<note>\n" + body + "\n</note>\n<existing>\nWork, Home\n</existing>");

  // Replies without acceptable tags give an empty list, not an error. That includes the empty
  // reply, which a voice edit would report as a failure.
  for (const char* reply : {"none", "a, b, c, d", "", "q&a"}) {
    server.on(kChat, chat_reply(reply));
    EXPECT_EQ(outcome_text(suggest_tags(backends, prefs, body, {}, {})), "tags:") << reply;
  }
}

TEST_F(TagTest, OnlyAModelOnThisMachineProposesTags) {
  // This provider has a key and could answer, but it is not local, so the note's text must not be
  // sent to it.
  prefs.cleanup_provider = "openai";
  EXPECT_EQ(outcome_text(suggest_tags(backends, prefs, body, {}, {})),
            "error: No local model proposes tags");
  prefs.cleanup_provider = "ollama";
  prefs.speech_models.clear();
  EXPECT_EQ(outcome_text(suggest_tags(backends, prefs, body, {}, {})),
            "error: Ollama has no model chosen");
  // Covers both refusals above: each was decided without contacting a server.
  EXPECT_EQ(server.request_count(), 0u);
}

TEST_F(TagTest, ASlowServerIsCutOffAtTheTimeLimit) {
  backends.limits.tags = 150ms;
  ScriptedReply slow = chat_reply("work");
  slow.delay = 5s;
  server.on(kChat, slow);
  auto started = std::chrono::steady_clock::now();
  auto tags = suggest_tags(backends, prefs, body, {}, {});
  // Running out of time is reported as a cancel here, unlike the ask runner, which says that the
  // model took too long.
  EXPECT_EQ(outcome_text(tags), "error: Speech was cancelled");
  EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
}

TEST_F(ModelRequestTest, TheGatewayRouteSendsWithoutAKeyAndHidesAddressesInErrors) {
  const ProviderInfo& gateway = *find_backend_provider(backends, "gateway");
  // The empty braces leave the candidate without credentials, and the request must still go out.
  // The slash is part of the model's id, which is sent unchanged.
  SpeechCandidate candidate{{}, "alibaba/qwen3.7-flash", gateway};
  server.on(kChat, chat_reply("Clean text."));
  auto reply = chat_with_candidate(chat_context(backends), candidate, {"s", "u"}, CancelToken());
  ASSERT_TRUE(reply) << display_text(reply.error());
  EXPECT_EQ(reply->text, "Clean text.");
  auto requests = server.requests(kChat);
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(request_json(requests[0])["model"], "alibaba/qwen3.7-flash");

  // Added only for the failing request, so that there is a secret for the error message to leak.
  candidate.credentials.push_back({"apiKey", SecretString("gw-secret-value-1")});
  // The raw string needs its own delimiter because the body contains a closing bracket followed by
  // a quote, which would otherwise end it.
  server.on(
      kChat,
      json_reply(R"j({"error":"see https://gw.test/v1/x?token=abcdef123456 (gw-secret-value-1)"})j",
                 500));
  reply = chat_with_candidate(chat_context(backends), candidate, {"s", "u"}, CancelToken());
  ASSERT_FALSE(reply);
  // The address stays readable up to the question mark, and three bullets take the place of its
  // query, where the token was.
  EXPECT_NE(reply.error().text.find("https://gw.test/v1/x?\u2022\u2022\u2022"), std::string::npos)
      << reply.error().text;
  EXPECT_EQ(reply.error().text.find("abcdef123456"), std::string::npos) << reply.error().text;
  EXPECT_EQ(reply.error().text.find("gw-secret-value-1"), std::string::npos) << reply.error().text;
}

TEST(PrivateAudioFile, IsPrivateExclusiveAndRemovedWhenDropped) {
  TempDir dir;
  // Declared outside the block so that the path can still be checked after the file object is
  // gone.
  std::filesystem::path path;
  {
    auto file = PrivateAudioFile::create(dir.path(), "drov-voice-", "-apple.wav", "RIFF....");
    ASSERT_TRUE(file) << file.error().message;
    path = file->path();
    struct stat info {};
    // lstat looks at the entry itself and does not follow a link, so the checks below would notice
    // a symbolic link put in place of a regular file.
    ASSERT_EQ(::lstat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(read_file(path), "RIFF....");
    std::string name = path.filename().string();
    EXPECT_TRUE(name.starts_with("drov-voice-") && name.ends_with("-apple.wav"));
    // The prefix has 11 characters and the ending 10, which leaves 16 between them to tell one
    // file from another.
    EXPECT_EQ(name.size(), 11u + 16u + 10u);
    // Made with the same prefix and ending while the first file still exists, so only the middle
    // part can keep the two apart.
    auto other = PrivateAudioFile::create(dir.path(), "drov-voice-", "-apple.wav", "x");
    ASSERT_TRUE(other);
    EXPECT_NE(other->path(), path);
  }
  // Both file objects were destroyed at the end of the block, and that alone removed the file from
  // the disk.
  EXPECT_FALSE(std::filesystem::exists(path));
  // A missing folder is reported as an error; it is not created on the way.
  auto nowhere = PrivateAudioFile::create(dir.path() / "missing", "a-", ".wav", "x");
  EXPECT_FALSE(nowhere);
}

}  // namespace
}  // namespace kiv::speech
