#pragma once
// What one HTTP request sends: method, URL, headers in order, and a body.

#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace kiv::http {

using Header = std::pair<std::string, std::string>;

struct FormFile {
  std::string file_name{};
  std::string content_type{};
};

struct FormPart {
  std::string name{};
  std::string data{};
  std::optional<FormFile> file{};  // none: a plain field
};

struct NoBody {};
struct BytesBody {
  std::string bytes;  // sent unchanged, no default content type
};
struct FormBody {
  std::vector<FormPart> parts{};
};
struct TextBody {
  std::string text;  // default content type "text/plain;charset=UTF-8"
};
using Body = std::variant<NoBody, BytesBody, FormBody, TextBody>;

struct PreparedRequest {
  std::string method = "GET";  // "DELETE", "GET" or "POST"
  std::string url{};
  std::vector<Header> headers{};
  Body body{};
};

struct EncodedForm {
  std::string body{};
  std::string content_type{};
};

// multipart/form-data with a fresh boundary for every body.
EncodedForm encode_form(const std::vector<FormPart>& parts);
// Quotes, CR and LF would end the quoted name early; they are percent-escaped.
std::string escape_form_name(std::string_view name);

}  // namespace kiv::http
