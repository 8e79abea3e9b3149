/*
 * Speaks JSON-RPC over a pair of file descriptors, one message or batch to a line. run_mcp_server
 * cuts the input into lines, handle_line parses each and unpacks batches, handle_message checks
 * and dispatches one message, and call_tool runs a tool on the vault. An empty optional on the way
 * back means that nothing is to be written. Lines are handled in order, each finished before the
 * next is taken up. Nothing records that initialize was called, so the other methods work without
 * it.
 */
#include "kiv-cli/mcp_server.h"

#include <unistd.h>

#include <cerrno>

#include "base/app_identity.h"
#include "base/pipe_write.h"
#include "mcp_tools.h"

namespace kiv::cli {
namespace {

using json::Json;

// The newest protocol revision spoken; a client asking for one of the
// others gets its own back.
constexpr std::string_view kProtocolVersion = "2025-06-18";
constexpr std::string_view kOlderProtocolVersions[] = {"2025-03-26", "2024-11-05"};

// A line longer than this is refused unread: no request needs it, and
// keeping it would let one client grow the server without bound.
constexpr std::size_t kMaxLineBytes = 64u << 20;

// Callers pass a null id when the request's own can't be used: unparsable text, a message that
// isn't an object, or an id of the wrong kind.
Json error_reply(const Json& id, RpcError code, std::string message) {
  Json error = Json::object();
  error["code"] = static_cast<int>(code);
  error["message"] = std::move(message);
  Json reply = Json::object();
  reply["jsonrpc"] = "2.0";
  reply["id"] = id;
  reply["error"] = std::move(error);
  return reply;
}

Json result_reply(const Json& id, Json result) {
  Json reply = Json::object();
  reply["jsonrpc"] = "2.0";
  reply["id"] = id;
  reply["result"] = std::move(result);
  return reply;
}

// A fraction such as 1.5, a boolean, an array or an object is refused. Null is accepted, and a
// message with a null id counts as a request, not as a notification.
bool valid_id(const Json& id) {
  return id.is_string() || id.is_number_integer() || id.is_number_unsigned() || id.is_null();
}

Json initialize_result(const Json& params) {
  std::string version(kProtocolVersion);
  // The match is exact: "2024-11-05" comes back as itself, while "2023-01-01", a non-string or a
  // missing member leaves the newest version in the reply.
  if (const Json* asked = json::find_member(params, "protocolVersion"); asked && asked->is_string())
    for (std::string_view older : kOlderProtocolVersions)
      if (asked->get<std::string>() == older) version = older;
  Json result = Json::object();
  result["protocolVersion"] = version;
  Json tools = Json::object();
  tools["listChanged"] = false;
  Json capabilities = Json::object();
  capabilities["tools"] = std::move(tools);
  result["capabilities"] = std::move(capabilities);
  Json server = Json::object();
  server["name"] = "kiv";
  server["version"] = std::string(kVersion);
  result["serverInfo"] = std::move(server);
  result["instructions"] =
      "Kiv is the user's local capture inbox: one Markdown note per file. Use these tools to "
      "read, add and file notes; never rename or move note files.";
  return result;
}

Json tools_list_result() {
  Json tools = Json::array();
  for (const McpTool& tool : mcp_tools()) {
    Json entry = Json::object();
    entry["name"] = std::string(tool.name);
    entry["description"] = std::string(tool.description);
    // The same schema is used by call_tool to check arguments, so what is advertised and what is
    // enforced stay in step.
    entry["inputSchema"] = tool.input_schema;
    tools.push_back(std::move(entry));
  }
  Json result = Json::object();
  result["tools"] = std::move(tools);
  return result;
}

Json tool_result(std::string text, bool is_error) {
  Json content = Json::object();
  content["type"] = "text";
  content["text"] = std::move(text);
  Json result = Json::object();
  result["content"] = Json::array({std::move(content)});
  result["isError"] = is_error;
  return result;
}

}  // namespace

// A bad name or bad arguments give a JSON-RPC error and the tool isn't run. A failure inside the
// tool is a normal result with isError true, so its message reaches the client as tool output.
Json McpSession::call_tool(const Json& params, const Json& id) {
  const Json* name = json::find_member(params, "name");
  if (!name || !name->is_string())
    return error_reply(id, RpcError::invalid_params, "tools/call needs the tool's name");
  const McpTool* tool = find_mcp_tool(name->get<std::string>());
  if (!tool)
    return error_reply(id, RpcError::invalid_params, "unknown tool: " + name->get<std::string>());
  const Json* given = json::find_member(params, "arguments");
  // A null "arguments" counts as none given: for read_note it becomes {} and is then refused for
  // its missing "id", not for being null.
  const Json arguments = given && !given->is_null() ? *given : Json::object();
  if (auto problem = argument_problem(tool->input_schema, arguments))
    return error_reply(id, RpcError::invalid_params, std::string(tool->name) + ": " + *problem);
  Result<Json> outcome = tool->call(m_vault, arguments);
  if (!outcome) return result_reply(id, tool_result(outcome.error().message, true));
  return result_reply(id, tool_result(json::dump_json(*outcome, 2), false));
}

std::optional<Json> McpSession::handle_message(const Json& message) {
  if (!message.is_object())
    return error_reply(nullptr, RpcError::invalid_request, "Invalid Request");
  const Json* id = json::find_member(message, "id");
  if (id && !valid_id(*id))
    return error_reply(nullptr, RpcError::invalid_request, "Invalid Request: bad id");
  // A message without an id can still be answered, with null, if it proves malformed below; the
  // test for notifications comes only after those checks.
  const Json reply_id = id ? *id : Json(nullptr);
  const Json* version = json::find_member(message, "jsonrpc");
  const Json* method = json::find_member(message, "method");
  // A reply from the client: this server asks nothing, so there is none to match.
  if (!method && id &&
      (json::find_member(message, "result") || json::find_member(message, "error")))
    return std::nullopt;
  if (!version || *version != "2.0" || !method || !method->is_string())
    return error_reply(reply_id, RpcError::invalid_request, "Invalid Request");
  const Json* params = json::find_member(message, "params");
  if (params && !params->is_object() && !params->is_array())
    return error_reply(reply_id, RpcError::invalid_request, "Invalid Request: params");
  // Notifications (initialized, cancelled, ...) need nothing from a server
  // that answers every request before reading the next.
  if (!id) return std::nullopt;
  // Only messages with an id get this far, so an unknown method sent as a notification is dropped
  // without a "Method not found".
  const std::string name = method->get<std::string>();
  const Json no_params = Json::object();
  const Json& arguments = params ? *params : no_params;
  if (name == "initialize") {
    if (!arguments.is_object())
      return error_reply(reply_id, RpcError::invalid_params, "initialize takes an object");
    return result_reply(reply_id, initialize_result(arguments));
  }
  if (name == "ping") return result_reply(reply_id, Json::object());
  if (name == "tools/list") return result_reply(reply_id, tools_list_result());
  if (name == "tools/call") {
    if (!arguments.is_object())
      return error_reply(reply_id, RpcError::invalid_params, "tools/call takes an object");
    return call_tool(arguments, reply_id);
  }
  return error_reply(reply_id, RpcError::method_not_found, "Method not found: " + name);
}

std::optional<std::string> McpSession::handle_line(std::string_view line) {
  Result<Json> parsed = json::parse_json(line);
  if (!parsed)
    return json::dump_json(
        error_reply(nullptr, RpcError::parse_error, "Parse error: " + parsed.error().message));
  if (!parsed->is_array()) {
    std::optional<Json> reply = handle_message(*parsed);
    if (!reply) return std::nullopt;
    return json::dump_json(*reply);
  }
  if (parsed->empty())
    return json::dump_json(error_reply(nullptr, RpcError::invalid_request, "Invalid Request"));
  // Messages that need no answer leave no gap: two requests and a notification give an array of
  // two replies. A batch of notifications alone sends nothing, not an empty array.
  Json replies = Json::array();
  for (const Json& message : *parsed)
    if (std::optional<Json> reply = handle_message(message)) replies.push_back(std::move(*reply));
  if (replies.empty()) return std::nullopt;
  return json::dump_json(replies);
}

// Returns 1 as soon as a reply can't be written, since nobody can then be answered, and 0 once
// reading stops.
int run_mcp_server(const core::Vault& vault, int in_fd, int out_fd) {
  McpSession session(vault);
  std::string pending;
  bool overlong = false;  // skipping the rest of a line past kMaxLineBytes
  char buffer[65536];
  // False means only that a write failed; a blank line or a notification counts as success.
  // Dropping the carriage return lets clients end lines with CR LF.
  auto answer = [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find_first_not_of(" \t") == std::string_view::npos) return true;
    std::optional<std::string> reply = session.handle_line(line);
    return !reply || write_all(out_fd, *reply + "\n").has_value();
  };
  auto refuse_overlong = [&] {
    return write_all(out_fd, json::dump_json(error_reply(nullptr, RpcError::parse_error,
                                                         "Parse error: the line is too long")) +
                                 "\n")
        .has_value();
  };
  for (;;) {
    const ssize_t got = ::read(in_fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    // A read can stop in the middle of a line or hold several. Reads of "ab" and then "c\nd"
    // answer "abc" and leave "d" in pending for the next read.
    std::string_view chunk(buffer, static_cast<std::size_t>(got));
    while (!chunk.empty()) {
      const std::size_t end = chunk.find('\n');
      const std::string_view piece = chunk.substr(0, end);
      if (!overlong) pending.append(piece);
      // Tested after each piece, so pending exceeds the limit by at most one buffer. The refusal
      // goes out once per line, and the pieces that follow are dropped until a line feed resets
      // overlong. A line of exactly kMaxLineBytes is still answered.
      if (pending.size() > kMaxLineBytes) {
        pending.clear();
        if (!overlong && !refuse_overlong()) return 1;
        overlong = true;
      }
      if (end == std::string_view::npos) break;
      chunk.remove_prefix(end + 1);
      if (!overlong && !answer(pending)) return 1;
      overlong = false;
      pending.clear();
    }
  }
  // The last line may lack its line feed.
  if (!overlong && !answer(pending)) return 1;
  return 0;
}

}  // namespace kiv::cli
