/*
 * Runs cleanup chats against a gateway that speaks chat completions, with streamed or whole JSON
 * replies. post_cleanup_chat opens the stream and pulls the body through a StreamBodyReader, then
 * parses it as one JSON value or as event lines, depending on the content type. Text goes to the
 * delta callback as it is read and is also collected for the ChatReply. When the reply names a
 * generation but no cost, a second request looks the cost up. build_gateway_chat_body prepares the
 * body separately and asks for the least reasoning the model offers.
 */
#include "kiv-speech/providers/gateway_cleanup.h"

#include <algorithm>
#include <array>

#include "base/utf8.h"
#include "http/fetch.h"
#include "kiv-speech/js_text.h"
#include "kiv-speech/providers/request_assembly.h"

namespace kiv::speech {
namespace {

constexpr std::size_t kReadPiece = 8192;
constexpr std::size_t kErrorBodyLimit = 1'048'576;
constexpr auto kGenerationTimeout = std::chrono::seconds(60);
// The order matters: a level's position is its rank, and pick_reasoning looks for the smallest.
constexpr std::array<std::string_view, 7> kLevels = {"none", "minimal", "low", "medium",
                                                     "high", "xhigh",   "max"};

// Hands out the stream's body in pieces of at most 8192 bytes, looking at the
// cancel token and the deadline before every read.
class StreamBodyReader {
 public:
  StreamBodyReader(http::HttpStream& stream, OptionalCancel cancel)
      : m_stream(stream), m_cancel(std::move(cancel)) {}

  http::HttpResult<std::optional<std::string>> operator()() {
    // Both checks run for every piece, even when it comes from bytes already received, so a large
    // chunk can't delay a cancel.
    if (m_cancel && cancel_token_is_cancelled(*m_cancel))
      return std::unexpected(http::HttpError{http::HttpError::Kind::cancelled, {}});
    if (std::chrono::steady_clock::now() >= m_stream.deadline())
      return std::unexpected(http::HttpError{http::HttpError::Kind::timeout, {}});
    if (m_left.empty()) {
      auto chunk = m_stream.next_chunk();
      if (!chunk) return std::unexpected(chunk.error());
      // An empty optional marks the end of the body. An empty string is not the end, just a piece
      // without bytes.
      if (!*chunk) return std::optional<std::string>{};
      m_left = std::move(**chunk);
    }
    // What is left over waits in m_left for the next call: a chunk of 20000 bytes comes out as
    // 8192, 8192 and 3616.
    std::size_t n = std::min(kReadPiece, m_left.size());
    std::string piece = m_left.substr(0, n);
    m_left.erase(0, n);
    return std::optional<std::string>(std::move(piece));
  }

 private:
  http::HttpStream& m_stream;
  OptionalCancel m_cancel;
  std::string m_left{};
};

// Stops reading once limit is reached. The last piece may run past it, so the body is cut back
// afterwards; the cut may fall inside a UTF-8 character.
http::HttpResult<std::string> read_all(const BodyReader& reader, std::size_t limit) {
  std::string body;
  while (body.size() < limit) {
    auto piece = reader();
    if (!piece) return std::unexpected(piece.error());
    if (!*piece) break;
    body += **piece;
  }
  if (body.size() > limit) body.resize(limit);
  return body;
}

std::optional<std::size_t> level_of(std::string_view value) {
  // "instant" is ranked as the lowest level, the same as "none".
  if (value == "instant") value = "none";
  auto it = std::find(kLevels.begin(), kLevels.end(), value);
  // Unknown names get no rank and are passed over by pick_reasoning.
  if (it == kLevels.end()) return std::nullopt;
  return static_cast<std::size_t>(it - kLevels.begin());
}

}  // namespace

std::string gateway_chat_endpoint(std::string_view origin) {
  return std::string(origin) + "/v1/chat/completions";
}

std::string gateway_generation_endpoint(std::string_view origin) {
  return std::string(origin) + "/v1/generation";
}

// Picks the setting with the least reasoning, in this order: effort "none", switching reasoning
// off, the lowest known effort, the smallest token budget. A model listing "low" and "high" plus a
// toggle gets disabled; without the toggle it gets "low". An unknown model or one without options
// gets no setting.
ReasoningChoice pick_reasoning(const RemoteModel* model) {
  if (!model || model->reasoning_options.empty()) return {};
  const auto& options = model->reasoning_options;
  std::optional<std::size_t> lowest;
  auto effort = std::find_if(options.begin(), options.end(), [](const ReasoningOption& o) {
    return std::holds_alternative<Effort>(o);
  });
  if (effort != options.end()) {
    for (const std::string& value : std::get<Effort>(*effort).values) {
      std::optional<std::size_t> level = level_of(value);
      if (level && (!lowest || *level < *lowest)) lowest = level;
    }
  }
  // False when no level was found, because an empty optional never equals 0.
  if (lowest == 0) return {ReasoningChoice::Kind::effort, "none", 0};
  // The argument is used for its type only, to ask whether any option holds that alternative.
  auto has = [&](auto tag) {
    return std::any_of(options.begin(), options.end(), [](const ReasoningOption& o) {
      return std::holds_alternative<decltype(tag)>(o);
    });
  };
  if (has(Toggle{})) return {ReasoningChoice::Kind::disabled, {}, 0};
  if (lowest) return {ReasoningChoice::Kind::effort, std::string(kLevels[*lowest]), 0};
  // The first budget option decides, and a budget without a minimum is sent as 0.
  for (const ReasoningOption& option : options)
    if (const auto* budget = std::get_if<BudgetTokens>(&option))
      return {ReasoningChoice::Kind::budget, {}, budget->min.value_or(0)};
  return {};
}

json::Json build_gateway_chat_body(std::string_view model_id, const RemoteModel* model,
                                   const ChatPrompt& prompt, bool stream) {
  json::Json body = json::Json::object();
  body["max_tokens"] = estimate_max_tokens(prompt);
  json::Json system = json::Json::object();
  system["content"] = prompt.system;
  system["role"] = "system";
  json::Json user = json::Json::object();
  user["content"] = prompt.user;
  user["role"] = "user";
  body["messages"] = json::Json::array({system, user});
  body["model"] = std::string(model_id);
  body["stream"] = stream;
  ReasoningChoice choice = pick_reasoning(model);
  json::Json reasoning = json::Json::object();
  switch (choice.kind) {
    case ReasoningChoice::Kind::nothing:
      break;
    case ReasoningChoice::Kind::effort:
      reasoning["effort"] = choice.effort;
      break;
    case ReasoningChoice::Kind::disabled:
      reasoning["enabled"] = false;
      break;
    case ReasoningChoice::Kind::budget:
      reasoning["max_tokens"] = choice.budget;
      break;
  }
  // The field is left out entirely when nothing was chosen, so the body carries no empty reasoning
  // object.
  if (choice.kind != ReasoningChoice::Kind::nothing) body["reasoning"] = reasoning;
  // Temperature is sent only for a known model that has the flag set.
  if (model && model->temperature) body["temperature"] = 0;
  return body;
}

// Handles one line of the event stream. Lines without "data:", blank payloads and the closing
// "[DONE]" change nothing.
void apply_stream_line(StreamState& state, std::string_view line, const DeltaCallback& on_delta) {
  std::string_view t = trim_whitespace_bom(line);
  if (t.size() <= 4 || !t.starts_with("data:")) return;
  std::string_view payload = trim_whitespace_bom(t.substr(5));
  if (payload.empty() || payload == "[DONE]") return;
  auto value = json::parse_json(payload);
  // A payload that isn't valid JSON is skipped and the stream goes on.
  if (!value) return;
  std::optional<std::string> delta = chat_delta_content(*value);
  if (delta && !delta->empty()) {
    if (on_delta) on_delta(*delta);
    state.text += *delta;
  }
  // Runs for events without text too, so usage that arrives in an event of its own is still
  // counted.
  state.usage = merge_usage(state.usage, read_usage(*value));
}

// Splits the body into lines whatever the piece borders are: "data: {" followed by "}\n" is
// handled as one line. On a read error the collected state is dropped, though on_delta has already
// seen the earlier text.
http::HttpResult<StreamState> read_event_stream(const BodyReader& reader,
                                                const DeltaCallback& on_delta) {
  StreamState state;
  std::string pending;
  while (true) {
    auto piece = reader();
    if (!piece) return std::unexpected(piece.error());
    if (!*piece) break;
    pending += **piece;
    std::size_t newline;
    while ((newline = pending.find('\n')) != std::string::npos) {
      // Decoding waits for the full line, so a multi-byte character split between two pieces is
      // still decoded whole.
      apply_stream_line(state, decode_utf8_lossy(std::string_view(pending).substr(0, newline)),
                        on_delta);
      pending.erase(0, newline + 1);
    }
  }
  std::string rest = decode_utf8_lossy(pending);
  // The last line may come without a newline and would otherwise be lost.
  if (!trim_whitespace_bom(rest).empty()) apply_stream_line(state, rest, on_delta);
  return state;
}

// The chat itself goes straight through http::stream_reply; transport serves only the later cost
// lookup. An explicit endpoint replaces the one built from gateway_origin, but the cost lookup
// still goes to gateway_origin.
std::expected<ChatReply, SpeechError> post_cleanup_chat(
    const HttpTransport& transport, std::string_view key, const json::Json& body,
    const DeltaCallback& on_delta, const OptionalCancel& cancel,
    const std::optional<std::string>& endpoint, std::chrono::nanoseconds timeout,
    std::string_view gateway_origin) {
  http::PreparedRequest request;
  request.method = "POST";
  request.url = endpoint ? *endpoint : gateway_chat_endpoint(gateway_origin);
  request.headers = {{"Content-Type", "application/json"}};
  // With an empty key no Authorization header is sent.
  if (!key.empty()) request.headers.emplace_back("Authorization", "Bearer " + std::string(key));
  request.body = http::TextBody{json::dump_json(body)};

  auto stream = http::stream_reply(request, timeout, cancel_check(cancel));
  if (!stream) return std::unexpected(speech_error_from_transport(stream.error()));
  StreamBodyReader stream_reader(*stream, cancel);
  // Captures stream_reader by reference, so copies of reader share one position in the body. None
  // of them may outlive this call.
  BodyReader reader = [&] { return stream_reader(); };

  if (stream->status() < 200 || stream->status() > 299) {
    auto text = read_all(reader, kErrorBodyLimit);
    if (!text) return std::unexpected(speech_error_from_transport(text.error()));
    // The error text quotes the endpoint's body, which might repeat the key, so the key is
    // redacted before the message leaves here.
    Credentials key_only;
    key_only.push_back({"apiKey", SecretString(key)});
    return std::unexpected(SpeechError::message(redact_secrets(
        http_error_text("Cleanup endpoint", stream->status(), decode_utf8_lossy(*text)),
        key_only)));
  }

  std::string content_type;
  for (const http::Header& header : stream->headers()) {
    // Header names are case-insensitive, so they are compared in lower case.
    std::string name = header.first;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == "content-type") {
      content_type = header.second;
      break;
    }
  }

  ChatReply reply;
  // The reply's content type decides, not what the body asked for. Searching within the value also
  // accepts one with a charset after it.
  if (content_type.find("application/json") != std::string::npos) {
    // The largest size_t value, meaning no limit here.
    auto raw = read_all(reader, static_cast<std::size_t>(-1));
    if (!raw) return std::unexpected(speech_error_from_transport(raw.error()));
    auto value = json::parse_json(*raw);
    if (!value)
      return std::unexpected(SpeechError::message("Cleanup endpoint returned invalid JSON"));
    std::optional<std::string> text = chat_message_content(*value);
    if (!text) return std::unexpected(cleanup_returned_nothing());
    // A whole reply reaches the callback as one delta, so callers can treat both kinds alike.
    if (on_delta) on_delta(*text);
    reply.text = std::move(*text);
    reply.usage = read_usage(*value);
  } else {
    auto state = read_event_stream(reader, on_delta);
    if (!state) return std::unexpected(speech_error_from_transport(state.error()));
    reply.text = std::move(state->text);
    reply.usage = state->usage;
  }
  reply.usage = complete_usage_cost(transport, reply.usage, key, cancel, gateway_origin);
  return reply;
}

Usage complete_usage_cost(const HttpTransport& transport, const Usage& usage, std::string_view key,
                          const OptionalCancel& cancel, std::string_view gateway_origin) {
  // The lookup needs an id and a key, and is pointless when a cost is already there.
  if (!usage.generation_id || usage.cost_usd || key.empty()) return usage;
  std::optional<Usage> looked_up =
      lookup_generation(transport, key, *usage.generation_id, cancel, gateway_origin);
  // A failed lookup leaves the usage as it was and doesn't fail the finished chat.
  return looked_up ? merge_usage(usage, *looked_up) : usage;
}

std::optional<Usage> lookup_generation(const HttpTransport& transport, std::string_view key,
                                       std::string_view generation_id, const OptionalCancel& cancel,
                                       std::string_view gateway_origin) {
  // Ids without the "gen_" prefix, or with nothing but a shorter text, are not sent.
  if (generation_id.size() <= 3 || !generation_id.starts_with("gen_")) return std::nullopt;
  http::PreparedRequest request;
  request.method = "GET";
  request.url =
      gateway_generation_endpoint(gateway_origin) + "?id=" + encode_uri_component(generation_id);
  request.headers = {{"Authorization", "Bearer " + std::string(key)}};
  // Has a 60-second limit of its own, on top of the time the chat took.
  auto reply = run_request(transport, request, kGenerationTimeout, cancel);
  if (!reply || reply->status < 200 || reply->status > 299) return std::nullopt;
  auto value = json::parse_json(reply->body);
  if (!value) return std::nullopt;
  return read_usage(*value);
}

}  // namespace kiv::speech
