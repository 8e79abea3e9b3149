/*
 * Turns a provider entry, credentials and a RequestSpec into an HTTP request, sends it and maps
 * the outcome to JSON or to an error. prepare_request builds the URL and headers;
 * send_json_request then compares the finished URL with the provider's own base before anything is
 * sent. Error text taken from a reply passes through redact_secrets on its way out.
 */
#include "kiv-speech/providers/request_assembly.h"

#include <algorithm>

#include "base/utf8.h"
#include "kept_regex.h"
#include "kiv-speech/js_text.h"
#include "kiv-speech/providers/credential_checks.h"
#include "kiv-speech/providers/web_url.h"

namespace kiv::speech {
namespace {

// Counted in UTF-16 units, so a character outside the basic plane, such as most emoji, uses up
// two.
constexpr std::size_t kExcerptUnits = 180;
// Applies to each DELETE separately: three paths can take up to 24 seconds in all.
constexpr auto kDeleteTimeout = std::chrono::seconds(8);

// The search resumes behind the inserted text, so a replacement that contains the needle is not
// replaced again. The needle must not be empty, as it would match at each position and the loop
// would not end.
void replace_all(std::string& text, std::string_view needle, std::string_view replacement) {
  std::size_t at = 0;
  while ((at = text.find(needle, at)) != std::string::npos) {
    text.replace(at, needle.size(), replacement);
    at += replacement.size();
  }
}

// Compares exact spellings only; another address from the 127 range does not count as loopback.
bool is_loopback_host(std::string_view host) {
  return host == "localhost" || host == "127.0.0.1" || host == "[::1]";
}

}  // namespace

RequestSpec json_request_spec(const json::Json& body) {
  RequestSpec spec;
  spec.body = http::TextBody{json::dump_json(body)};
  spec.headers = {{"Content-Type", "application/json"}};
  spec.method = "POST";
  return spec;
}

SpeechError to_speech_error(const RequestError& error) {
  if (const auto* http_error = std::get_if<http::HttpError>(&error))
    return speech_error_from_transport(*http_error);
  if (const auto* status = std::get_if<StatusError>(&error))
    return SpeechError::message(status->message);
  // std::get throws if the variant holds something else, so a new alternative in RequestError
  // needs its own branch above.
  return std::get<SpeechError>(error);
}

// Each name in braces must belong to a field of this provider and its value must pass that field's
// check. One failure rejects the whole template, so a URL with a gap in it is not returned.
SpeechResult<std::string> fill_url_template(const ProviderInfo& provider,
                                            std::string_view url_template,
                                            const Credentials& credentials) {
  const Regex& placeholder = KIV_KEPT_REGEX("\\{([A-Za-z]+)\\}");
  auto found = placeholder.find_all(url_template);
  if (!found)
    return std::unexpected(SpeechError::message("Invalid URL: " + std::string(url_template)));
  std::vector<CredentialField> fields = credential_fields(provider);
  std::string out;
  std::size_t copied = 0;
  for (const RegexMatch& match : *found) {
    std::string_view name = match.text(url_template, 1);
    auto field = std::find_if(fields.begin(), fields.end(), [&](const CredentialField& f) {
      return credential_key_name(f.key) == name;
    });
    std::string_view value = credential_value(credentials, name);
    // The end() test has to come first, as it guards the call through field.
    if (field == fields.end() || !field->check(value))
      return std::unexpected(
          SpeechError::message(provider.name + " is missing " + std::string(name)));
    while (value.ends_with('/')) value.remove_suffix(1);
    // Copies the literal text between the previous placeholder and this one; copied then moves
    // past the closing brace.
    out += url_template.substr(copied, match.begin() - copied);
    // Trailing slashes are already cut, so a value ending in "/" in front of "/openai/v1" does not
    // produce "//".
    out += value;
    copied = match.end();
  }
  out += url_template.substr(copied);
  return out;
}

// Names are compared with case, so "content-type" would be added beside "Content-Type"; use one
// spelling throughout. A header that is replaced keeps its position.
void set_header(std::vector<http::Header>& headers, std::string_view name, std::string value) {
  for (http::Header& header : headers) {
    if (header.first == name) {
      header.second = std::move(value);
      return;
    }
  }
  headers.emplace_back(std::string(name), std::move(value));
}

std::vector<http::Header> auth_headers(const AuthSpec& auth, const Credentials& credentials) {
  std::string_view key = credential_value(credentials, "apiKey");
  std::vector<http::Header> out;
  switch (auth.kind) {
    case AuthKind::Bearer:
      if (!key.empty()) out.emplace_back("Authorization", "Bearer " + std::string(key));
      break;
    case AuthKind::Header:
      // The key is set after the extra headers so that none of them can take its place.
      for (const auto& [name, value] : auth.extra_headers) set_header(out, name, value);
      set_header(out, auth.header_name, std::string(key));
      break;
    case AuthKind::None:
      break;
    case AuthKind::Token:
      out.emplace_back("Authorization", "Token " + std::string(key));
      break;
  }
  return out;
}

SpeechResult<http::PreparedRequest> prepare_request(const ProviderInfo& provider,
                                                    const Credentials& credentials,
                                                    std::string_view path,
                                                    const RequestSpec& spec) {
  std::string url_text;
  if (spec.full_url) {
    // Taken as it is, without filling placeholders; send_json_request still checks its host.
    url_text = *spec.full_url;
  } else {
    auto base = fill_url_template(provider, provider.base_url, credentials);
    if (!base) return std::unexpected(base.error());
    url_text = *base + std::string(path);
  }

  std::vector<http::Header> headers;
  // Later calls overwrite earlier ones of the same name, so the order is the precedence: fixed
  // headers, then those of the request, then authentication. A spec therefore cannot replace the
  // key header under the same spelling.
  for (const auto& [name, value] : provider.fixed_headers) set_header(headers, name, value);
  for (const auto& [name, value] : spec.headers) set_header(headers, name, value);
  for (auto& [name, value] : auth_headers(provider.auth, credentials))
    set_header(headers, name, std::move(value));

  std::optional<WebUrl> url = parse_web_url(url_text);
  if (!url) return std::unexpected(SpeechError::message("Invalid URL: " + url_text));
  if (!spec.query.empty()) {
    // A name already in the URL keeps its first position and takes the new value, and its later
    // duplicates go: "a=1&b=2&a=3" with a set to 9 becomes "a=9&b=2". New names are appended.
    QueryPairs pairs = parse_form_query(url->query.value_or(""));
    for (const auto& [name, value] : spec.query) {
      auto first = std::find_if(pairs.begin(), pairs.end(),
                                [&](const auto& pair) { return pair.first == name; });
      if (first == pairs.end()) {
        pairs.emplace_back(name, value);
        continue;
      }
      first->second = value;
      pairs.erase(std::remove_if(std::next(first), pairs.end(),
                                 [&](const auto& pair) { return pair.first == name; }),
                  pairs.end());
    }
    std::string query = serialize_form_query(pairs);
    url->query = query.empty() ? std::nullopt : std::optional<std::string>(query);
  }

  http::PreparedRequest request;
  request.method = spec.method;
  request.url = url->serialize();
  request.headers = std::move(headers);
  request.body = spec.body;
  return request;
}

// Guards the key: the request must have the origin of the base URL and carry no user name or
// password. Plain http passes for loopback hosts only, so a custom server elsewhere on the network
// needs https. A URL that does not parse is refused.
bool request_stays_on_host(std::string_view base_url, std::string_view request_url) {
  std::optional<WebUrl> base = parse_web_url(base_url);
  std::optional<WebUrl> request = parse_web_url(request_url);
  if (!base || !request) return false;
  std::optional<std::string> base_origin = base->origin();
  if (!base_origin || base_origin != request->origin()) return false;
  if (!request->username.empty() || !request->password.empty()) return false;
  // Testing the base alone is enough, because equal origins mean an equal scheme.
  if (base->scheme == "https") return true;
  return base->scheme == "http" && is_loopback_host(base->host.value_or(""));
}

http::HttpResult<http::HttpReply> run_request(const HttpTransport& transport,
                                              const http::PreparedRequest& request,
                                              std::chrono::nanoseconds timeout,
                                              const OptionalCancel& cancel) {
  // Already cancelled work ends here, before the transport is called.
  if (cancel && cancel_token_is_cancelled(*cancel))
    return std::unexpected(http::HttpError{http::HttpError::Kind::cancelled, {}});
  return transport.fetch(request, timeout, cancel);
}

std::expected<json::Json, RequestError> send_json_request(const HttpTransport& transport,
                                                          const ProviderInfo& provider,
                                                          const Credentials& credentials,
                                                          const http::PreparedRequest& request,
                                                          std::chrono::nanoseconds timeout,
                                                          const OptionalCancel& cancel) {
  auto base = fill_url_template(provider, provider.base_url, credentials);
  if (!base) return std::unexpected(RequestError{base.error()});
  // The request already carries the key in its headers, so this has to run before it is sent.
  if (!request_stays_on_host(*base, request.url))
    return std::unexpected(
        RequestError{SpeechError::message(provider.name + " request left its host")});

  auto reply = run_request(transport, request, timeout, cancel);
  if (!reply) return std::unexpected(RequestError{reply.error()});
  // A redirect status that reaches this point counts as an error too.
  if (reply->status < 200 || reply->status > 299) {
    std::string text =
        http_error_text(provider.name, reply->status, decode_utf8_lossy(reply->body));
    return std::unexpected(
        RequestError{StatusError{redact_secrets(text, credentials), reply->status}});
  }
  for (const http::Header& header : reply->headers) {
    std::string name = header.first;
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char may hold.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name != "content-type") continue;
    // Only the first content-type header counts. A success that is not JSON leaves the loop and
    // yields the empty object below, with its body ignored.
    if (header.second.find("json") == std::string::npos) break;
    auto value = json::parse_json(reply->body);
    if (!value) return std::unexpected(RequestError{invalid_json_error(provider)});
    return std::move(*value);
  }
  // Lets a success without JSON, such as an empty reply to a DELETE, pass as a success.
  return json::Json::object();
}

// An empty or blank body gives just "Groq returned 429"; otherwise the collapsed body follows, cut
// to the limit with an ellipsis.
std::string http_error_text(std::string_view name, std::uint16_t status, std::string_view body) {
  std::string collapsed = collapse_whitespace(body);
  std::string head = std::string(name) + " returned " + std::to_string(status);
  if (collapsed.empty()) return head;
  if (utf16_length(collapsed) > kExcerptUnits)
    collapsed = utf16_prefix(collapsed, kExcerptUnits) + "\u2026";
  return head + ": " + collapsed;
}

SpeechError invalid_json_error(const ProviderInfo& provider) {
  return SpeechError::message(provider.name + " returned invalid JSON");
}

std::string collapse_whitespace(std::string_view text) {
  std::string out;
  bool pending_space = false;
  while (!text.empty()) {
    Utf8Step step = decode_utf8_step(text);
    if (step.valid && is_js_whitespace(step.code_point)) {
      // The space is only noted here and written before the next visible character, so leading and
      // trailing runs vanish: "  a \n b " becomes "a b". Invalid bytes are copied unchanged.
      pending_space = !out.empty();
    } else {
      if (pending_space) out += ' ';
      pending_space = false;
      out.append(text.substr(0, step.length));
    }
    text.remove_prefix(step.length);
  }
  return out;
}

// Works on bytes, so a UTF-8 "é" becomes "%C3%A9" and a slash "%2F". Use it on a single path or
// query part, not on a whole URL.
std::string encode_uri_component(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (char ch : text) {
    auto c = static_cast<unsigned char>(ch);
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                std::string_view("!'()*-._~").find(ch) != std::string_view::npos;
    if (keep) {
      out += ch;
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string redact_secrets(std::string_view text, const Credentials& credentials) {
  std::string out(text);
  for (const CredentialPair& pair : credentials) {
    std::string_view value = pair.value.reveal();
    // Shorter values are left alone, since replacing one or two characters everywhere would ruin
    // ordinary text; this also keeps an empty needle out of replace_all.
    if (code_point_count(value) >= 4) replace_all(out, value, kRedactionMark);
  }
  // Catches key-shaped text that is not among the credentials. "key_123456" is replaced, while
  // "task-manager" stays, because the look-behind refuses "sk" after a letter.
  const Regex& secret_key_pattern =
      KIV_KEPT_REGEX("(?i)(?<![A-Za-z0-9_])(?:sk|gsk|pk|rk|key|sess)[-_][A-Za-z0-9_-]{6,}");
  auto replaced = secret_key_pattern.replace_all(
      out, [](std::string_view, const RegexMatch&) { return std::string(kRedactionMark); });
  // A scan that fails cannot prove the text clean, so none of it is shown.
  return replaced ? *replaced : std::string(kRedactionMark);
}

// Takes its arguments by value and shares ownership of the transport, so it can run on a detached
// thread after the caller's objects are gone. It is best effort: a path that fails is passed over,
// no error is reported and the rest are still tried.
void delete_remote_paths(std::shared_ptr<const HttpTransport> transport, ProviderInfo provider,
                         Credentials credentials, std::vector<std::string> paths) {
  RequestSpec spec;
  spec.method = "DELETE";
  for (const std::string& path : paths) {
    auto request = prepare_request(provider, credentials, path, spec);
    if (!request) continue;
    (void)send_json_request(*transport, provider, credentials, *request, kDeleteTimeout,
                            std::nullopt);
  }
}

}  // namespace kiv::speech
