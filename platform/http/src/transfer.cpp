#include "transfer.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "base/utf8.h"
#include "crypto/tls_library.h"
#include "http/fetch.h"
#include "redirect_rule.h"

namespace kiv::http::detail {
namespace {

constexpr std::size_t kStreamBufferLimit = 4 << 20;

std::atomic<std::size_t> g_running_transfers{0};
// Set once the process has begun to exit: every transfer stops at its next
// callback, so none is left using the TLS library while it is torn down.
std::atomic<bool> g_process_ending{false};

void stop_transfers_at_exit() {
  g_process_ending = true;
  // curl calls back at least once a second while it waits on a peer.
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
  while (g_running_transfers.load() > 0 && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

// curl's global state starts on the thread that asks for the first transfer,
// never on a request thread: started there, it could run while the process
// exits. The wait for running transfers, registered with it, lets them stop
// before the handlers registered earlier run at exit.
void start_curl_once() {
  static const bool started = [] {
    // Before curl starts the TLS library, so that it lives until the
    // process is gone.
    crypto::start_tls_library();
    curl_global_init(CURL_GLOBAL_DEFAULT);
    std::atexit(stop_transfers_at_exit);
    return true;
  }();
  (void)started;
}

struct EasyDeleter {
  void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool is_token(std::string_view name) {
  if (name.empty()) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    unsigned char u = static_cast<unsigned char>(c);
    return u > 32 && u < 127 && !std::strchr("()<>@,;:\\\"/[]?={}", c);
  });
}

bool is_field_value(std::string_view value) {
  return std::none_of(value.begin(), value.end(),
                      [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

// Per-request context the curl callbacks see.
struct Context {
  std::shared_ptr<Transfer> transfer{};
  RequestOptions options{};
  CURL* curl = nullptr;
  // The head being read; each reply, redirects included, starts a new one.
  std::uint16_t block_status = 0;
  std::vector<Header> block_headers{};
  bool in_head = false;
  std::size_t received = 0;
  std::optional<HttpError> refused{};  // a redirect the callbacks turned down
  bool too_large = false;
};

const std::string* find_header(const std::vector<Header>& headers, std::string_view name) {
  for (const auto& [key, value] : headers)
    if (key == name) return &value;
  return nullptr;
}

// At the end of a 3xx head: true when curl may go on to follow it. A
// refusal is left in the context.
bool may_follow(Context& ctx) {
  if (ctx.options.max_redirects <= 0) {
    ctx.refused = HttpError{HttpError::Kind::redirect, {}};
    return false;
  }
  const std::string* location = find_header(ctx.block_headers, "location");
  if (!location) return true;  // nothing to follow: this is the reply
  char* from = nullptr;
  curl_easy_getinfo(ctx.curl, CURLINFO_EFFECTIVE_URL, &from);
  if (from && leaves_https(from, *location)) {
    ctx.refused = HttpError{HttpError::Kind::redirect, "redirect away from https refused"};
    return false;
  }
  return true;
}

void set_error(Transfer& t, HttpError error) {
  if (!t.error) t.error = std::move(error);
}

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& ctx = *static_cast<Context*>(user);
  std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    std::size_t space = line.find(' ');
    ctx.block_status =
        space == std::string_view::npos
            ? 0
            : static_cast<std::uint16_t>(std::atoi(std::string(line.substr(space + 1, 3)).c_str()));
    ctx.block_headers.clear();
    ctx.in_head = true;
    return size * count;
  }
  if (line == "\r\n" || line == "\n") {
    ctx.in_head = false;
    if (ctx.block_status >= 100 && ctx.block_status < 200) return size * count;
    if (ctx.block_status >= 300 && ctx.block_status < 400 && !ctx.options.redirects_as_replies) {
      if (!may_follow(ctx)) return 0;  // drop the redirect unread
      if (find_header(ctx.block_headers, "location")) return size * count;  // curl follows it
    }
    Transfer& t = *ctx.transfer;
    std::lock_guard lock(t.mutex);
    t.status = ctx.block_status;
    t.headers = std::move(ctx.block_headers);
    t.head_ready = true;
    t.changed.notify_all();
    return size * count;
  }
  std::size_t colon = line.find(':');
  if (colon == std::string_view::npos) return size * count;
  std::string_view value = line.substr(colon + 1);
  while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
  while (!value.empty() && (value.back() == '\r' || value.back() == '\n' || value.back() == ' ' ||
                            value.back() == '\t'))
    value.remove_suffix(1);
  ctx.block_headers.emplace_back(lower_ascii(line.substr(0, colon)), decode_utf8_lossy(value));
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& ctx = *static_cast<Context*>(user);
  Transfer& t = *ctx.transfer;
  std::size_t n = size * count;
  std::unique_lock lock(t.mutex);
  if (t.abandoned) return 0;
  if (!t.head_ready) return n;  // the body of a redirect being followed
  if (!t.streaming) {
    ctx.received += n;
    if (ctx.received > t.body_limit) {
      ctx.too_large = true;
      return 0;
    }
  } else {
    // Keep memory bounded when the reader is slower than the network.
    while (t.pending.size() > kStreamBufferLimit && !t.abandoned)
      t.changed.wait_for(lock, std::chrono::milliseconds(25));
    if (t.abandoned) return 0;
  }
  t.pending.append(data, n);
  t.changed.notify_all();
  return n;
}

int on_progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto& ctx = *static_cast<Context*>(user);
  std::lock_guard lock(ctx.transfer->mutex);
  return ctx.transfer->abandoned || g_process_ending.load() ? 1 : 0;
}

struct PreparedBody {
  std::string bytes{};
  std::optional<std::string> default_type{};
  bool present = false;
};

PreparedBody prepare_body(const Body& body) {
  PreparedBody out;
  if (const auto* bytes = std::get_if<BytesBody>(&body)) {
    out = {bytes->bytes, std::nullopt, true};
  } else if (const auto* form = std::get_if<FormBody>(&body)) {
    EncodedForm encoded = encode_form(form->parts);
    out = {std::move(encoded.body), std::move(encoded.content_type), true};
  } else if (const auto* text = std::get_if<TextBody>(&body)) {
    out = {text->text, "text/plain;charset=UTF-8", true};
  }
  return out;
}

HttpError network(std::string description) {
  return {HttpError::Kind::network, std::move(description)};
}

long whole_milliseconds(std::chrono::nanoseconds duration) {
  return std::max<long>(
      1, static_cast<long>(std::chrono::ceil<std::chrono::milliseconds>(duration).count()));
}

std::optional<HttpError> perform(Context& ctx, const PreparedRequest& request,
                                 std::chrono::nanoseconds timeout) {
  std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
  if (!curl) return network("could not create an HTTP client");
  if (request.method != "GET" && request.method != "POST" && request.method != "DELETE")
    return network("invalid method " + request.method);

  // Of several headers that differ only in letter case, the latest wins.
  std::unique_ptr<curl_slist, ListDeleter> headers{};
  std::vector<std::string> taken{};
  auto append = [&](const std::string& line) {
    headers.reset(curl_slist_append(headers.release(), line.c_str()));
  };
  for (auto it = request.headers.rbegin(); it != request.headers.rend(); ++it) {
    std::string name = lower_ascii(it->first);
    if (!is_token(name)) return network("invalid header name " + it->first);
    if (!is_field_value(it->second)) return network("invalid value for header " + it->first);
    if (std::find(taken.begin(), taken.end(), name) != taken.end()) continue;
    taken.push_back(name);
    append(name + ": " + it->second);
  }
  PreparedBody body = prepare_body(request.body);
  bool has_type = std::find(taken.begin(), taken.end(), "content-type") != taken.end();
  if (!has_type && body.default_type) append("content-type: " + *body.default_type);
  // curl would label a bare POST body as a urlencoded form; bytes carry no type.
  if (!has_type && !body.default_type) append("Content-Type:");
  append("Expect:");  // never wait for 100-continue

  CURL* c = curl.get();
  ctx.curl = c;
  char error_text[CURL_ERROR_SIZE] = {};
  struct curl_blob roots {};
  std::string_view pem = trusted_roots();
  roots.data = const_cast<char*>(pem.data());
  roots.len = pem.size();
  roots.flags = CURL_BLOB_NOCOPY;

  curl_easy_setopt(c, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  // With an idle time-out the waiting caller gives up instead, per read.
  if (ctx.options.idle_timeout <= std::chrono::nanoseconds::zero())
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, whole_milliseconds(timeout));
  if (ctx.options.connect_timeout > std::chrono::nanoseconds::zero())
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, whole_milliseconds(ctx.options.connect_timeout));
  bool follow = ctx.options.max_redirects > 0 && !ctx.options.redirects_as_replies;
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
  if (follow) {
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, static_cast<long>(ctx.options.max_redirects));
    // The header callback refuses every step away from https; this keeps
    // curl itself to the same rule for a request that starts there.
    curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR,
                     is_https(request.url) ? "https" : "http,https");
  }
  if (ctx.options.decode_content) curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(c, CURLOPT_CAINFO_BLOB, &roots);
  curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
  std::unique_ptr<curl_slist, ListDeleter> pinned{};
  for (const std::string& entry : ctx.options.pinned_addresses)
    pinned.reset(curl_slist_append(pinned.release(), entry.c_str()));
  if (pinned) {
    curl_easy_setopt(c, CURLOPT_RESOLVE, pinned.get());
    curl_easy_setopt(c, CURLOPT_NOPROXY, "*");
  }
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &ctx);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &ctx);
  curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, on_progress);
  curl_easy_setopt(c, CURLOPT_XFERINFODATA, &ctx);
  curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
  // A body goes out whatever the method; POSTFIELDS makes curl send it.
  if (body.present || request.method == "POST") {
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.bytes.size()));
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.bytes.data());
  }
  if (request.method != "POST" && (body.present || request.method == "DELETE"))
    curl_easy_setopt(c, CURLOPT_CUSTOMREQUEST, request.method.c_str());

  CURLcode code = curl_easy_perform(c);
  if (ctx.refused) return std::move(ctx.refused);
  if (ctx.too_large) return HttpError{HttpError::Kind::too_large, {}};
  if (code == CURLE_OK) return std::nullopt;
  if (code == CURLE_OPERATION_TIMEDOUT) return HttpError{HttpError::Kind::timeout, {}};
  std::string description = error_text[0] ? error_text : curl_easy_strerror(code);
  if (code == CURLE_TOO_MANY_REDIRECTS) return HttpError{HttpError::Kind::redirect, description};
  HttpError error = network(description);
  error.host_not_found = code == CURLE_COULDNT_RESOLVE_HOST;
  error.ended_early = code == CURLE_GOT_NOTHING || code == CURLE_PARTIAL_FILE;
  long os_errno = 0;
  if (curl_easy_getinfo(c, CURLINFO_OS_ERRNO, &os_errno) == CURLE_OK)
    error.system_errno = static_cast<int>(os_errno);
  // curl refuses some heads part-way (a Content-Length that is no number);
  // what had arrived may still matter to the caller.
  if (ctx.in_head && ctx.block_status != 0)
    error.head = ReplyHead{ctx.block_status, std::move(ctx.block_headers)};
  return error;
}

void run_transfer(std::shared_ptr<Transfer> transfer, PreparedRequest request,
                  std::chrono::nanoseconds timeout, RequestOptions options) {
  Context ctx{.transfer = transfer, .options = options};
  std::optional<HttpError> error{};
  try {
    error = perform(ctx, request, timeout);
  } catch (...) {
    error = network("worker died");
  }
  // Free the TLS library's per-thread state before anyone learns the result:
  // this detached thread may still be exiting when the process ends.
  OPENSSL_thread_stop();
  std::lock_guard lock(transfer->mutex);
  if (error) set_error(*transfer, std::move(*error));
  transfer->done = true;
  transfer->changed.notify_all();
  --g_running_transfers;
}

}  // namespace

void start_transfer(std::shared_ptr<Transfer> transfer, PreparedRequest request,
                    std::chrono::nanoseconds timeout, RequestOptions options) {
  start_curl_once();
  ++g_running_transfers;
  std::thread(run_transfer, std::move(transfer), std::move(request), timeout, options).detach();
}

std::size_t running_transfers() {
  return g_running_transfers.load();
}

void abandon(Transfer& transfer) {
  std::lock_guard lock(transfer.mutex);
  transfer.abandoned = true;
  transfer.changed.notify_all();
}

}  // namespace kiv::http::detail

namespace kiv::http {

void prepare_transfers() {
  detail::start_curl_once();
}

}  // namespace kiv::http
