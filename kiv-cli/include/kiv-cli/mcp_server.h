#pragma once
// `kiv mcp`: a Model Context Protocol server for one client on standard
// input and output. JSON-RPC 2.0, one message a line; tools to list, search,
// read, add, append to, finish, archive, tag, file and set reminders on notes.

#include <optional>
#include <string>
#include <string_view>

#include "json/json.h"
#include "kiv-core/vault.h"

namespace kiv::cli {

// JSON-RPC's error codes.
enum class RpcError : int {
  parse_error = -32700,
  invalid_request = -32600,
  method_not_found = -32601,
  invalid_params = -32602,
};

// The protocol without the streams: each line in, at most one line out.
class McpSession {
 public:
  explicit McpSession(core::Vault vault) : m_vault(std::move(vault)) {}

  // The reply to one line (a message or a batch of them); nothing for
  // notifications and for replies the client sends.
  std::optional<std::string> handle_line(std::string_view line);

 private:
  std::optional<json::Json> handle_message(const json::Json& message);
  json::Json call_tool(const json::Json& params, const json::Json& id);

  core::Vault m_vault;
};

// Serves until the input closes (status 0); 1 when the output fails.
int run_mcp_server(const core::Vault& vault, int in_fd, int out_fd);

}  // namespace kiv::cli
