#pragma once
// The tool server's tools: their input schemas and what each does.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/json.h"
#include "kiv-core/vault.h"

namespace kiv::cli {

struct McpTool {
  std::string_view name;
  std::string_view description;
  json::Json input_schema;
  // Arguments already checked against the schema; a failure is the tool's
  // (an unknown note), reported to the client as a tool error.
  Result<json::Json> (*call)(const core::Vault& vault, const json::Json& arguments);
};

std::span<const McpTool> mcp_tools();
const McpTool* find_mcp_tool(std::string_view name);

// What is wrong with the arguments for the schema (a required member
// missing, a member of the wrong type); nothing when they fit.
std::optional<std::string> argument_problem(const json::Json& schema, const json::Json& arguments);

}  // namespace kiv::cli
