/*
 * Feeds JSON-RPC messages, one line at a time, to an McpSession over a vault in a temporary folder
 * and checks the parsed replies. Each test gets its own folder and session from the fixture, and
 * the helper turns a missing answer into JSON null, so silence can be checked like a value.
 * Requests that are malformed or name a wrong method, tool or argument type must come back as an
 * "error" object. A well-formed call that the tool itself cannot carry out must come back as a
 * "result" with isError set.
 */
#include "kiv-cli/mcp_server.h"

#include <gmock/gmock.h>

#include "testkit_temp_folder/temp_folder.h"

namespace kiv::cli {
namespace {

using json::Json;

class McpSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto vault = core::open_vault(folder.path());
    // A fatal failure here makes GoogleTest skip the test body, so no test dereferences an empty
    // session.
    ASSERT_TRUE(vault);
    session.emplace(*vault);
  }
  // Null stands for no answer. An unparsable answer gives null as well, but by then the failure is
  // recorded.
  Json reply(std::string_view line) {
    auto text = session->handle_line(line);
    if (!text) return nullptr;
    auto parsed = json::parse_json(*text);
    EXPECT_TRUE(parsed) << *text;
    // A message is one line, so a line feed inside a reply would split it in two for the client.
    EXPECT_EQ(text->find('\n'), std::string::npos);
    return parsed.value_or(Json());
  }

  // Declared before the session so that it is destroyed after it: the folder outlives the session
  // that uses it.
  testkit::TempFolder folder;
  std::optional<McpSession> session;
};

TEST_F(McpSessionTest, AnswersMalformedInputWithTheRightErrors) {
  struct Case {
    const char* line;
    int code;
    // The id the reply must echo with its type kept (3 or "x"); null where the line does not parse
    // or gives no usable id, such as {"a":1}.
    Json id;
  };
  // Ordered by how far a line gets: not JSON (-32700, including a lone 0xFF byte, which is not
  // UTF-8), not a valid request (-32600), unknown method (-32601), bad parameters (-32602).
  const Case cases[] = {
      {"{", -32700, nullptr},
      {"not json at all", -32700, nullptr},
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"} trailing", -32700, nullptr},
      {"\"\xff\"", -32700, nullptr},
      {"[]", -32600, nullptr},
      {"42", -32600, nullptr},
      {"{\"jsonrpc\":\"2.0\",\"id\":{\"a\":1},\"method\":\"ping\"}", -32600, nullptr},
      {"{\"jsonrpc\":\"1.0\",\"id\":3,\"method\":\"ping\"}", -32600, 3},
      {"{\"id\":4,\"method\":\"ping\"}", -32600, 4},
      {"{\"jsonrpc\":\"2.0\",\"id\":5,\"method\":7}", -32600, 5},
      {"{\"jsonrpc\":\"2.0\",\"id\":6,\"method\":\"ping\",\"params\":3}", -32600, 6},
      {"{\"jsonrpc\":\"2.0\",\"id\":\"x\",\"method\":\"resources/list\"}", -32601, "x"},
      {"{\"jsonrpc\":\"2.0\",\"id\":8,\"method\":\"tools/call\",\"params\":{}}", -32602, 8},
      {"{\"jsonrpc\":\"2.0\",\"id\":9,\"method\":\"tools/call\",\"params\":{\"name\":\"nosuch\"}}",
       -32602, 9},
      {"{\"jsonrpc\":\"2.0\",\"id\":10,\"method\":\"tools/call\",\"params\":{\"name\":"
       "\"add_note\",\"arguments\":{}}}",
       -32602, 10},
      {"{\"jsonrpc\":\"2.0\",\"id\":11,\"method\":\"tools/call\",\"params\":{\"name\":"
       "\"add_note\",\"arguments\":{\"text\":5}}}",
       -32602, 11},
      {"{\"jsonrpc\":\"2.0\",\"id\":12,\"method\":\"tools/call\",\"params\":{\"name\":"
       "\"add_note\",\"arguments\":[\"x\"]}}",
       -32602, 12},
      {"{\"jsonrpc\":\"2.0\",\"id\":13,\"method\":\"tools/call\",\"params\":{\"name\":"
       "\"tag_note\",\"arguments\":{\"id\":\"a\",\"tag\":\"b\",\"remove\":\"yes\"}}}",
       -32602, 13},
      {"{\"jsonrpc\":\"2.0\",\"id\":14,\"method\":\"initialize\",\"params\":[1]}", -32602, 14},
  };
  for (const Case& c : cases) {
    const Json answer = reply(c.line);
    // Fatal, because the fields read below exist only in an object.
    ASSERT_TRUE(answer.is_object()) << c.line;
    EXPECT_EQ(answer["jsonrpc"], "2.0") << c.line;
    EXPECT_EQ(answer["error"]["code"], c.code) << c.line;
    EXPECT_TRUE(answer["error"]["message"].is_string()) << c.line;
    EXPECT_EQ(answer["id"], c.id) << c.line;
  }
  // Nothing was written by the refused calls.
  EXPECT_EQ(
      reply(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_notes"}})")
          ["result"]["content"][0]["text"],
      "[]");
}

TEST_F(McpSessionTest, StaysQuietForNotificationsAndClientReplies) {
  EXPECT_TRUE(reply(R"({"jsonrpc":"2.0","method":"notifications/initialized"})").is_null());
  EXPECT_TRUE(
      reply(R"({"jsonrpc":"2.0","method":"notifications/cancelled","params":{}})").is_null());
  // An id with a result but no method is a client's reply, not a request, so it gets no error
  // either.
  EXPECT_TRUE(reply(R"({"jsonrpc":"2.0","id":7,"result":{}})").is_null());
  // A batch of notifications alone yields no answer at all, not an empty array.
  EXPECT_TRUE(reply(R"([{"jsonrpc":"2.0","method":"notifications/initialized"}])").is_null());
}

TEST_F(McpSessionTest, ShakesHandsAndListsToolsWithSchemas) {
  const Json init = reply(
      R"({"jsonrpc":"2.0","id":0,"method":"initialize","params":{"protocolVersion":"2024-11-05","capabilities":{},"clientInfo":{"name":"t","version":"1"}}})");
  EXPECT_EQ(init["result"]["protocolVersion"], "2024-11-05");
  EXPECT_EQ(init["result"]["serverInfo"]["name"], "kiv");
  EXPECT_TRUE(init["result"]["capabilities"]["tools"].is_object());
  // A version the server does not know is answered with one it does, not with an error.
  const Json newer = reply(
      R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2099-01-01"}})");
  EXPECT_EQ(newer["result"]["protocolVersion"], "2025-06-18");

  const Json listed = reply(R"({"jsonrpc":"2.0","id":"t","method":"tools/list"})");
  std::vector<std::string> names;
  for (const Json& tool : listed["result"]["tools"]) {
    names.push_back(tool["name"]);
    EXPECT_EQ(tool["inputSchema"]["type"], "object") << tool["name"];
    EXPECT_TRUE(tool["description"].is_string());
  }
  // ElementsAre also checks the order, so adding, renaming or moving a tool means changing this
  // list.
  EXPECT_THAT(names, ::testing::ElementsAre("list_notes", "search_notes", "read_note", "add_note",
                                            "append_to_note", "finish_note", "archive_note",
                                            "tag_note", "file_note", "set_reminder"));
  const Json batch = reply(
      R"([{"jsonrpc":"2.0","id":1,"method":"ping"},{"jsonrpc":"2.0","method":"x"},{"jsonrpc":"2.0","id":2,"method":"nope"}])");
  // Three entries give two answers: "x" has no id, so it stays unanswered although the method is
  // unknown, and batch[1] belongs to id 2.
  ASSERT_EQ(batch.size(), 2u);
  EXPECT_EQ(batch[0]["result"], Json::object());
  EXPECT_EQ(batch[1]["error"]["code"], -32601);
}

TEST_F(McpSessionTest, ReportsToolFailuresAsToolErrors) {
  const Json missing = reply(
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"finish_note","arguments":{"id":"nosuch"}}})");
  EXPECT_EQ(missing["result"]["isError"], true);
  EXPECT_EQ(missing["result"]["content"][0]["text"], "no kiv nosuch");
  // Two spaces pass the string check that 5 fails above with -32602; the tool then refuses the
  // blank text.
  const Json empty = reply(
      R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"add_note","arguments":{"text":"  "}}})");
  EXPECT_EQ(empty["result"]["isError"], true);
  const Json when = reply(
      R"({"jsonrpc":"2.0","id":3,"method":"tools/call","params":{"name":"add_note","arguments":{"text":"x","when":"someday"}}})");
  EXPECT_EQ(when["result"]["isError"], true);
  EXPECT_THAT(when["result"]["content"][0]["text"].get<std::string>(),
              ::testing::StartsWith("can't read the time \"someday\""));
}

}  // namespace
}  // namespace kiv::cli
