#include <cstdio>
#include <string>
#include <type_traits>

#include "transcribe_worker/protocol.h"

namespace kiv::transcribe {

void append_json_string(std::string& out, std::string_view text) {
  out.push_back('"');
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case 0x08:
        out += "\\b";
        break;
      case 0x09:
        out += "\\t";
        break;
      case 0x0A:
        out += "\\n";
        break;
      case 0x0C:
        out += "\\f";
        break;
      case 0x0D:
        out += "\\r";
        break;
      default:
        if (c < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", c);
          out += escape;
        } else {
          out.push_back(ch);  // UTF-8 passes through as it is
        }
    }
  }
  out.push_back('"');
}

namespace {

void begin(std::string& out, std::string_view type, std::uint64_t id) {
  out += "{\"type\":";
  append_json_string(out, type);
  out += ",\"id\":";
  out += std::to_string(id);
}

void key(std::string& out, std::string_view name) {
  out.push_back(',');
  append_json_string(out, name);
  out.push_back(':');
}

}  // namespace

std::string format_reply(const Reply& reply) {
  std::string out;
  out.reserve(128);
  std::visit(
      [&out](const auto& r) {
        using R = std::decay_t<decltype(r)>;
        if constexpr (std::is_same_v<R, LoadedReply>) {
          begin(out, "loaded", r.id);
          key(out, "backend");
          append_json_string(out, r.backend);
          key(out, "languages");
          out.push_back('[');
          for (std::size_t i = 0; i < r.languages.size(); ++i) {
            if (i) out.push_back(',');
            append_json_string(out, r.languages[i]);
          }
          out.push_back(']');
        } else if constexpr (std::is_same_v<R, StartedReply>) {
          begin(out, "started", r.id);
        } else if constexpr (std::is_same_v<R, TextReply>) {
          begin(out, "text", r.id);
          key(out, "text");
          append_json_string(out, r.text);
        } else {
          begin(out, "error", r.id);
          key(out, "name");
          append_json_string(out, r.name);
          key(out, "error");
          append_json_string(out, r.error);
        }
      },
      reply);
  out += "}\n";
  return out;
}

}  // namespace kiv::transcribe
