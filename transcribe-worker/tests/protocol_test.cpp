/*
 * Pins down the line protocol in both directions: which request lines are accepted and into what
 * types, what the error texts say, and the exact bytes of each reply. Requests may vary in layout,
 * whereas replies are compared as whole strings.
 */
#include "transcribe_worker/protocol.h"

#include <gtest/gtest.h>

namespace kiv::transcribe {
namespace {

// Covers fields in any order, spaces around the object and a CRLF ending.
TEST(RequestLine, ReadsEveryKindWithItsFields) {
  auto load =
      parse_request_line(R"({"type":"load","id":1,"lib":"/opt/e","path":"/m.gguf","cpu":true})");
  ASSERT_TRUE(load) << load.error().message;
  const auto& l = std::get<LoadRequest>(*load);
  EXPECT_EQ(l.id, 1u);
  EXPECT_EQ(l.lib, "/opt/e");
  EXPECT_EQ(l.path, "/m.gguf");
  EXPECT_TRUE(l.cpu);

  auto run = parse_request_line(
      " {\"vocabulary\":[\"Kiv\",\"Zoë\"],\"samples\":18446744073709551615,\"language\":\"de\","
      "\"id\":5,"
      "\"type\":\"run\"} \r\n");
  ASSERT_TRUE(run) << run.error().message;
  const auto& r = std::get<RunRequest>(*run);
  // This is 2^64 - 1, the largest 64-bit count. A parser going through double would round it to
  // 2^64 and fail here. The parser itself sets no lower limit; request_loop refuses such a count
  // later.
  EXPECT_EQ(r.samples, 18446744073709551615u);
  EXPECT_EQ(r.language, "de");
  EXPECT_EQ(r.vocabulary, (std::vector<std::string>{"Kiv", "Zoë"}));

  auto bare =
      parse_request_line(R"({"type":"run","id":5,"samples":0,"language":null,"vocabulary":[]})");
  ASSERT_TRUE(bare);
  // A null language reads as no language, the same as an absent value in the parsed request.
  EXPECT_FALSE(std::get<RunRequest>(*bare).language);
  EXPECT_TRUE(std::get<RunRequest>(*bare).vocabulary.empty());

  EXPECT_EQ(std::get<AbortRequest>(*parse_request_line(R"({"id":9,"type":"abort"})")).id, 9u);
  // A warm request has no use for an id, so even one of the wrong type is ignored.
  EXPECT_TRUE(
      std::holds_alternative<WarmRequest>(*parse_request_line(R"({"type":"warm","id":[1]})")));
}

// Each line breaks one rule. Empty strings for lib and path count as present, so only cpu is
// missing; 1e3 is refused because a count must be written as an integer; and the id
// 18446744073709551616 is one above the 64-bit range. A stray 0xFF byte spoils the line even in an
// unknown field. For 1e400, column 36 is the last character of the number.
TEST(RequestLine, FaultsNameWhatIsWrong) {
  struct Case {
    const char* line;
    const char* fault;
  };
  for (Case c :
       {Case{"", "parse error"}, Case{"  \n", "parse error"}, Case{"[1]", "invalid type"},
        Case{R"({"type":"run","id":1,"samples":0} x)", "trailing characters"},
        Case{R"({"type":"run","id":1,"samples":0,"samples":1})", "duplicate field `samples`"},
        Case{R"({"type":"load","id":1,"lib":"","path":""})", "missing field `cpu`"},
        Case{R"({"type":"run","id":1,"samples":1e3})", "invalid type for `samples`"},
        Case{R"({"type":"run","id":18446744073709551616,"samples":0})", "invalid type for `id`"},
        Case{R"({"type":"run","id":"1","samples":0})", "invalid type for `id`"},
        Case{R"({"type":"run","id":1,"samples":0,"language":5})", "invalid type for `language`"},
        Case{R"({"type":"run","id":1,"samples":0,"vocabulary":[1]})",
             "invalid type for `vocabulary`"},
        Case{R"({"type":7})", "invalid type for `type`"},
        Case{R"({"type":"stop"})",
             "unknown variant `stop`, expected one of `load`, `run`, `abort`, `warm`"},
        Case{"{\"type\":\"warm\",\"x\":\"\xff\"}", "parse error"},
        Case{R"({"type":"run","id":1,"samples":1e400})", "parse error: line 1, column 36"}}) {
    auto parsed = parse_request_line(c.line);
    // Stops the test at the first line that is wrongly accepted, since the error read below would
    // not exist.
    ASSERT_FALSE(parsed) << c.line;
    // Looks for the fault inside the message, so wording around it may change without breaking the
    // test.
    EXPECT_NE(parsed.error().message.find(c.fault), std::string::npos)
        << c.line << " → " << parsed.error().message;
  }
}

// Every reply ends in one newline, which is what separates it from the next, and an empty language
// list is still written as [].
TEST(Reply, IsCompactWithFixedKeyOrderAndProtocolEscaping) {
  EXPECT_EQ(format_reply(LoadedReply{1, "cpu", {"en", "de"}}),
            "{\"type\":\"loaded\",\"id\":1,\"backend\":\"cpu\",\"languages\":[\"en\",\"de\"]}\n");
  EXPECT_EQ(format_reply(LoadedReply{1, "", {}}),
            "{\"type\":\"loaded\",\"id\":1,\"backend\":\"\",\"languages\":[]}\n");
  EXPECT_EQ(format_reply(StartedReply{18446744073709551615u}),
            "{\"type\":\"started\",\"id\":18446744073709551615}\n");
  // Tab, backspace, form feed, newline and carriage return use their short escapes, while other
  // control characters get four lower-case hex digits. The slash and é pass through unescaped.
  EXPECT_EQ(
      format_reply(TextReply{2, "a\tb\x01\"q\\ é/\b\f\n\r\x1f"}),
      "{\"type\":\"text\",\"id\":2,\"text\":\"a\\tb\\u0001\\\"q\\\\ é/\\b\\f\\n\\r\\u001f\"}\n");
  EXPECT_EQ(format_reply(ErrorReply{3, "Aborted", "Transcription was aborted"}),
            "{\"type\":\"error\",\"id\":3,\"name\":\"Aborted\",\"error\":\"Transcription was "
            "aborted\"}\n");
}

}  // namespace
}  // namespace kiv::transcribe
