// `kiv mcp` driven over a pipe as an agent's client drives it, and the
// tool-server configuration the vault settings page copies.

#include <gmock/gmock.h>

#include "kiv-shell/cli_link.h"
#include "kiv-win-settings/settings_logic.h"
#include "kiv-win-settings/vault_actions.h"
#include "kiv_program.h"
#include "mcp_client.h"

namespace kiv::cli::testing {
namespace {

using json::Json;

class KivMcp : public CliHome {};

TEST_F(KivMcp, AnAgentAddsANoteAppendsToItAndFinishesIt) {
  auto client = McpClient::start(kiv_program(), {"mcp"});
  ASSERT_TRUE(client) << client.error().message;
  const Json init = client->call("initialize", initialize_params());
  EXPECT_EQ(init["result"]["protocolVersion"], "2025-06-18");
  EXPECT_EQ(init["result"]["serverInfo"]["name"], "kiv");
  // A notification gets no reply, so it is sent without reading one; call() would wait up to 60
  // seconds for a line.
  client->send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
  const Json tools = client->call("tools/list", Json::object());
  // Each of the ten tools is called at least once in the rest of this test.
  EXPECT_EQ(tools["result"]["tools"].size(), 10u);

  const Json added =
      client->tool("add_note", {{"text", "Draft the release notes"}, {"tags", {"release"}}});
  // tool() returns null when the tool fails, so this stops the test before the id is read from
  // nothing.
  ASSERT_TRUE(added.is_object());
  const std::string id = added["id"];
  EXPECT_EQ(added["path"], file_of(id).string());
  EXPECT_EQ(note(id).note.source, "mcp");
  EXPECT_THAT(note(id).note.tags, ::testing::ElementsAre("release"));

  EXPECT_TRUE(
      client->tool("append_to_note", {{"id", id}, {"text", "Mention the new CLI."}}).is_object());
  EXPECT_EQ(note(id).body, "Draft the release notes\n\nMention the new CLI.");
  const Json finished = client->tool("finish_note", {{"id", id}});
  EXPECT_EQ(finished["done"], true);
  EXPECT_TRUE(note(id).note.done);

  // The rest of the tools, read back from the files.
  client->tool("tag_note", {{"id", id}, {"tag", "#docs"}});
  client->tool("file_note", {{"id", id}, {"section", "Writing"}});
  client->tool("set_reminder", {{"id", id}, {"when", "2026-11-20T14:30:00Z"}});
  EXPECT_THAT(note(id).note.tags, ::testing::ElementsAre("release", "docs"));
  EXPECT_EQ(note(id).note.section, "Writing");
  EXPECT_EQ(note(id).note.due, "2026-11-20T14:30:00.000Z");
  const Json read = client->tool("read_note", {{"id", id}});
  EXPECT_EQ(read["body"], "Draft the release notes\n\nMention the new CLI.");
  EXPECT_EQ(read["source"], "mcp");
  EXPECT_EQ(client->tool("search_notes", {{"query", "release"}}).size(), 1u);
  // Leaving out "when" clears the reminder, as `kiv due <id>` does.
  client->tool("set_reminder", {{"id", id}});
  EXPECT_EQ(note(id).note.due, "");
  client->tool("archive_note", {{"id", id}});
  EXPECT_TRUE(note(id).note.archived);
  // The only note is now archived, so the plain list is an empty array, and the note appears only
  // when archived ones are asked for.
  EXPECT_EQ(client->tool("list_notes", Json::object()), Json::array());
  EXPECT_EQ(client->tool("list_notes", {{"archived", true}})[0]["id"], id);

  // Uses call() because tool() would turn the failure into null and lose its message. A failing
  // tool answers with a normal result marked isError, not with a JSON-RPC error, and the text
  // matches the command line's.
  const Json unknown =
      client->call("tools/call", {{"name", "finish_note"}, {"arguments", {{"id", "zzzzzz"}}}});
  EXPECT_EQ(unknown["result"]["isError"], true);
  EXPECT_EQ(unknown["result"]["content"][0]["text"], "no kiv zzzzzz");

  const auto ended = client->finish();
  ASSERT_TRUE(ended);
  EXPECT_TRUE(ended->success());
}

TEST_F(KivMcp, MalformedLinesGetErrorsAndTheServerCarriesOn) {
  auto client = McpClient::start(kiv_program(), {"mcp"});
  ASSERT_TRUE(client) << client.error().message;
  // The standard JSON-RPC codes, in order: text that is not JSON, JSON that is not a request, an
  // unknown method, and a known method with parameters missing.
  const std::pair<const char*, int> lines[] = {
      {"{\"jsonrpc\":", -32700},
      {"[]", -32600},
      {"{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"no/such\"}", -32601},
      {"{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/"
       "call\",\"params\":{\"name\":\"read_note\"}}",
       -32602},
  };
  // All lines go to the same server, each after the reply to the one before, so every reply also
  // shows that the previous error did not end it.
  for (const auto& [line, code] : lines) {
    client->send(line);
    auto reply = json::parse_json(client->next_line());
    ASSERT_TRUE(reply) << line;
    EXPECT_EQ((*reply)["error"]["code"], code) << line;
  }
  // Blank lines are skipped, a carriage return before the line feed is
  // allowed, and the last request needs no line feed before the input ends.
  client->send("");
  client->send("{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"ping\"}\r");
  // Had the blank line been answered, that reply would be read here instead of the one with id 3.
  EXPECT_EQ(json::parse_json(client->next_line()).value()["id"], 3);
  const auto ended = client->finish();
  ASSERT_TRUE(ended);
  EXPECT_TRUE(ended->success());
}

// The configuration as the vault page puts it on the clipboard, with the
// terminal link in place (the page names the link) and without it (the
// program's own path).
std::vector<std::string> copied_configurations(const std::filesystem::path& home) {
  const shell::CliLink link = shell::cli_link_info_for(kiv_program());
  // The link lies under the temporary HOME set by the fixture, so installing it leaves the user's
  // own folder alone.
  EXPECT_EQ(link.link, home / ".local/bin/kiv");
  auto installed = shell::install_cli_link(link);
  EXPECT_TRUE(installed && installed->state == shell::CliLinkState::installed);
  settings_window::SettingsWindowState state =
      settings_window::new_settings_state(core::Settings{}, [](auto) {});
  // The page has to know about the installed link before the copy is pressed, or the text would
  // not name it.
  state.cli_link = *installed;
  oskel::WindowRequests requests;
  settings_window::copy_press(state, "mcp", requests, settings_window::Clock::now());
  EXPECT_TRUE(requests.clipboard_write);
  // ASSERT macros cannot be used in a function that returns a value. The empty list makes the
  // caller's size check stop the test instead.
  if (!requests.clipboard_write) return {};
  return {std::string(requests.clipboard_write->text.reveal()),
          settings_window::mcp_config(kiv_program())};
}

TEST_F(KivMcp, TheCopiedToolServerConfigurationStartsAWorkingServer) {
  const std::vector<std::string> configurations = copied_configurations(home.path());
  ASSERT_EQ(configurations.size(), 2u);
  for (const std::string& text : configurations) {
    auto document = json::parse_json(text);
    ASSERT_TRUE(document) << text;
    const Json& server = (*document)["mcpServers"]["kiv"];
    std::vector<std::string> arguments;
    for (const Json& argument : server["args"]) arguments.push_back(argument);
    // Command and arguments come from the copied text alone, as a client would take them, so a
    // wrong path or argument shows up as a server that does not start or answer.
    auto client = McpClient::start(server["command"], arguments);
    ASSERT_TRUE(client) << client.error().message;
    const Json init = client->call("initialize", initialize_params());
    EXPECT_EQ(init["result"]["serverInfo"]["name"], "kiv") << text;
    client->send(R"({"jsonrpc":"2.0","method":"notifications/initialized"})");
    const Json tools = client->call("tools/list", Json::object());
    EXPECT_EQ(tools["result"]["tools"][0]["name"], "list_notes") << text;
    const auto ended = client->finish();
    ASSERT_TRUE(ended);
    EXPECT_TRUE(ended->success());
  }
  // Both texts start a working server, so the loop cannot tell them apart; this makes sure the
  // first one goes through the link.
  EXPECT_THAT(configurations[0], ::testing::HasSubstr((home.path() / ".local/bin/kiv").string()));
}

}  // namespace
}  // namespace kiv::cli::testing
