/*
 * Covers the small text and sample helpers around local transcription: padding audio, joining
 * segments, reading vocabulary and locale settings, and decoding the worker's reply lines. Apart
 * from the locale variables, which are set and restored for each case, the inputs are plain
 * values, so the tests need no files or processes.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "kiv-speech/local/env_languages.h"
#include "kiv-speech/local/speech_samples.h"
#include "kiv-speech/local/vocabulary.h"
#include "kiv-speech/local/worker_reply.h"
#include "testkit_scoped_env/scoped_env.h"

namespace kiv::speech {
namespace {

LocalModel with_id(std::string id) {
  LocalModel m;
  m.id = std::move(id);
  return m;
}

TEST(PadLocalSamples, PadsShortAudioAndParakeetTails) {
  // Short audio is filled up to 24,000 samples, and Parakeet models then get 6,400 more: 10,000
  // becomes 30,400 and 30,000 becomes 36,400. The last row shows that "parakeet" in the middle of
  // a name does not earn the extra tail.
  struct Case {
    const char* id;
    std::size_t in, out;
  } cases[] = {
      {"didoz-computer/whisper-small-gguf", 10000, 24000},
      {"didoz-computer/whisper-small-gguf", 30000, 30000},
      {"didoz-computer/parakeet-tdt-0.6b-v3-gguf", 10000, 30400},
      {"didoz-computer/parakeet-tdt-0.6b-v3-gguf", 30000, 36400},
      {"didoz-computer/multitalker-parakeet-streaming-0.6b-v1-gguf", 10000, 24000},
  };
  for (const Case& c : cases) {
    std::vector<float> samples = pad_local_samples(with_id(c.id), std::vector<float>(c.in, 0.5f));
    ASSERT_EQ(samples.size(), c.out) << c.id << " " << c.in;
    // The last input sample keeps its place, so the silence is added behind the speech and not in
    // front of it.
    EXPECT_EQ(samples[c.in - 1], 0.5f);
    if (c.out > c.in) {
      EXPECT_EQ(samples.back(), 0.0f);
    }
  }
}

TEST(JoinSegmentTexts, SpacesExceptBeforeClosingMarksAndBetweenCjk) {
  // A space is left out only if both neighbours are CJK, kana included, or if a closing mark such
  // as a comma follows. Blank segments add nothing, and runs of white space inside a segment
  // shrink to one space.
  struct Case {
    std::vector<std::string> segments;
    const char* joined;
  } cases[] = {
      {{"Hello", "world"}, "Hello world"}, {{"Hello", ", world"}, "Hello, world"},
      {{"你好", "世界"}, "你好世界"},      {{"你好", "world"}, "你好 world"},
      {{"Hello", "  "}, "Hello"},          {{"  a \t b ", "」x", "。"}, "a b 」x。"},
      {{"カタ", "ひら"}, "カタひら"},
  };
  for (const Case& c : cases) EXPECT_EQ(join_segment_texts(c.segments), c.joined);
}

TEST(DigitsOnly, KeepsAsciiDigits) {
  EXPECT_EQ(digits_only("1,234.50"), "123450");
  // The result is a string of digits and not a value: the sign and the exponent letter simply
  // vanish.
  EXPECT_EQ(digits_only("-7e3"), "73");
  EXPECT_EQ(digits_only("none"), "");
  // Arabic and full-width digits are dropped too, not converted.
  EXPECT_EQ(digits_only("٣ ３ 4"), "4");
}

TEST(Vocabulary, ParsesPhrases) {
  using V = std::vector<std::string>;
  EXPECT_EQ(parse_vocabulary_phrases("Kubernetes, kubectl;\nPostgres"),
            (V{"Kubernetes", "kubectl", "Postgres"}));
  // Duplicates are found without regard to case, and the first spelling stays.
  EXPECT_EQ(parse_vocabulary_phrases("Acme, ACME, acme"), V{"Acme"});
  EXPECT_EQ(parse_vocabulary_phrases(" ,;\n  ; "), V{});
  // Line breaks separate phrases but a tab does not.
  EXPECT_EQ(parse_vocabulary_phrases("one\r\ntwo\tthree"), (V{"one", "two\tthree"}));
  VocabularyList list;
  set_local_vocabulary(list, "a, b");
  // Setting replaces the earlier list, so text with no phrases in it clears the vocabulary.
  set_local_vocabulary(list, " ; ");
  EXPECT_TRUE(local_vocabulary(list).empty());
}

TEST(SpeechLanguagesFromEnv, ReadsLocaleVariables) {
  using V = std::vector<std::string>;
  // LANGUAGE holds a list split at colons, and LANG comes after it. The encoding and the @ part
  // are cut off, and "C" and "POSIX" name no language. Duplicates are dropped only if the spelling
  // is equal, so en-US and en-us both stay. A value with malformed bytes is skipped.
  struct Case {
    std::initializer_list<std::pair<const char*, const char*>> env;
    V expected;
  } cases[] = {
      {{{"LANGUAGE", "de_DE:en"}, {"LANG", "de_DE.UTF-8"}}, {"de-DE", "en"}},
      {{{"LANG", "C.UTF-8"}}, {}},
      {{{"LANG", "POSIX"}}, {}},
      {{}, {}},
      {{{"LC_ALL", "sr_RS@latin"}}, {"sr-RS"}},
      {{{"LANGUAGE", "::fr"}}, {"fr"}},
      {{{"LANGUAGE", "en_US"}, {"LANG", "en_us"}}, {"en-US", "en-us"}},
      {{{"LANGUAGE", "d\xff_DE"}, {"LANG", "it_IT"}}, {"it-IT"}},
  };
  for (const Case& c : cases) {
    // All three are cleared before the case sets its own. Their destructors restore the old values
    // at the end of each pass, which also removes what the plain setenv calls below have set.
    testkit::ScopedEnv language("LANGUAGE", nullptr), lc_all("LC_ALL", nullptr),
        lang("LANG", nullptr);
    for (auto [name, value] : c.env) ::setenv(name, value, 1);
    EXPECT_EQ(speech_languages_from_env(), c.expected);
  }
}

TEST(DecodeReply, AcceptsEachVariant) {
  EXPECT_EQ(*decode_reply(R"({"type":"loaded","id":1,"backend":"cpu","languages":[]})"),
            Reply(ReplyLoaded{1, "cpu", {}}));
  EXPECT_EQ(*decode_reply(R"({"id":7,"type":"started"})"), Reply(ReplyStarted{7}));
  EXPECT_EQ(*decode_reply(R"({"type":"text","id":2,"text":"hi \u00e9","x":[1,{}]}  )"),
            Reply(ReplyText{2, "hi é"}));
  // This id is 2^64 - 1, the largest allowed. It must be read as an integer, since a double would
  // round it.
  EXPECT_EQ(
      *decode_reply(R"({"type":"error","id":18446744073709551615,"name":"Aborted","error":"e"})"),
      Reply(ReplyError{18446744073709551615ull, "Aborted", "e"}));
  // Members the variant does not name may repeat, at any depth.
  EXPECT_EQ(*decode_reply(R"({"type":"started","x":1,"id":3,"x":2,"text":"a","text":"b"})"),
            Reply(ReplyStarted{3}));
  EXPECT_EQ(*decode_reply(R"({"type":"text","id":2,"text":"t","x":{"a":1,"a":2}})"),
            Reply(ReplyText{2, "t"}));
}

TEST(DecodeReply, RefusesMalformedLines) {
  // Ids are strict here: even 1.0 is refused, as is 2^64, one past the largest. A member that the
  // variant uses may appear only once, and a line must hold exactly one object.
  for (const char* line : {
           R"({"type":"text","id":2})",
           R"({"type":"Text","id":2,"text":"x"})",
           R"({"type":"other","id":2})",
           R"({"id":2,"text":"x"})",
           R"({"type":"started","id":-1})",
           R"({"type":"started","id":1.0})",
           R"({"type":"started","id":"1"})",
           R"({"type":"started","id":18446744073709551616})",
           R"({"type":"started","type":"started","id":1})",
           R"({"type":"error","id":1,"name":"a","error":"b","error":"c"})",
           R"({"type":"loaded","id":1,"backend":"cpu","languages":["en",1]})",
           R"({"type":"started","id":1} {"type":"started","id":2})",
           R"(["started",1])",
           R"({"type":"started","id":1,"id":2})",
           R"({"type":"text","id":1,"text":"a","text":"b"})",
           R"({"type":"started","id":1e400})",
           "",
       })
    EXPECT_FALSE(decode_reply(line)) << line;
}

}  // namespace
}  // namespace kiv::speech
