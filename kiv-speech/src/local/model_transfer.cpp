/*
 * Fetches one model file over HTTP into a partial file, resuming an earlier attempt where
 * possible, and gives it its final name only when size and digest match the catalogue.
 * fetch_model_file asks for the missing range; accept_head judges the reply and opens the file;
 * read_body passes the data to take_piece, which hashes, counts, reports and writes it; finish
 * checks and renames. All steps share one Transfer. A broken connection or a cancel leaves the
 * partial file for the next attempt, while a refused reply deletes it.
 */
#include "kiv-speech/local/model_transfer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "base/pipe_write.h"
#include "base/unique_fd.h"
#include "crypto/sha256.h"
#include "http/fetch.h"
#include "kiv-speech/js_text.h"
#include "kiv-speech/local/model_receipt.h"

namespace kiv::speech {
namespace {

using Clock = std::chrono::steady_clock;
using Kind = TransferOutcome::Kind;

constexpr std::string_view kCouldNotDownload = "Could not download the speech model";
constexpr std::string_view kTooLarge = "Speech model download was larger than expected";
constexpr std::string_view kIncomplete = "Speech model download was incomplete";
constexpr auto kTotalTimeout = std::chrono::hours(6);
constexpr std::size_t kPiece = 65'536;
constexpr auto kProgressGap = std::chrono::milliseconds(150);
// The host hands files out from elsewhere (a CDN). Ranges and the digest
// apply to the stored bytes, so no content coding is asked for.
constexpr http::RequestOptions kDownloadOptions{
    .max_redirects = 10, .connect_timeout = std::chrono::seconds(30), .decode_content = false};

TransferOutcome failed(std::string_view message) {
  return {Kind::failed, std::string(message)};
}

std::string errno_text(int error) {
  return std::strerror(error);
}

void remove_file(const std::filesystem::path& path) {
  std::error_code ignored;
  std::filesystem::remove(path, ignored);
}

// Header values that hold only visible ASCII, space and tab.
bool is_plain_header(std::string_view value) {
  for (char c : value) {
    unsigned char u = static_cast<unsigned char>(c);
    if (!(u == '\t' || (u >= 0x20 && u < 0x7f))) return false;
  }
  return true;
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// "bytes <start>-…" whose start, trimmed, is a decimal number (one "+"
// allowed) equal to the offset.
bool content_range_starts_at(std::string_view value, std::uint64_t offset) {
  // For offset 500, "bytes 500-999/1000" is accepted: the text between "bytes " and the dash is
  // 500.
  if (!is_plain_header(value)) return false;
  value = trim(value);
  if (!value.starts_with("bytes ")) return false;
  value.remove_prefix(6);
  std::size_t dash = value.find('-');
  if (dash == std::string_view::npos) return false;
  std::string_view number = trim(value.substr(0, dash));
  if (!number.empty() && number.front() == '+') number.remove_prefix(1);
  if (number.empty()) return false;
  std::uint64_t start = 0;
  for (char c : number) {
    if (c < '0' || c > '9') return false;
    // Tests before multiplying that start * 10 plus the digit still fits in 64 bits.
    if (start > (UINT64_MAX - static_cast<std::uint64_t>(c - '0')) / 10) return false;
    start = start * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return start == offset;
}

// State of one attempt. offset is where a resumed transfer begins, and received counts the file's
// bytes including that part. It holds references, so it must not outlive the fetch_model_file
// call. Steps that return false have set outcome first.
struct Transfer {
  ModelDownloads& downloads;
  const LocalModel& model;
  ModelDownload& download;
  CancelToken token;
  std::filesystem::path partial;

  std::uint64_t offset = 0;
  std::uint64_t received = 0;
  std::uint64_t last_total = 0;
  std::optional<Clock::time_point> last_progress{};
  crypto::Sha256 digest{};
  UniqueFd file{};

  // The head of the final reply.
  std::uint16_t status = 0;
  std::vector<http::Header> headers{};
  bool resuming = false;
  std::optional<TransferOutcome> outcome{};  // why a step stopped the transfer

  bool cancelled() const { return cancel_token_is_cancelled(token); }

  const std::string* header(std::string_view name) const {
    // Names are compared exactly, and the callers ask in lower case.
    for (const auto& [key, value] : headers)
      if (key == name) return &value;
    return nullptr;
  }

  void send(std::uint64_t done, std::uint64_t total, ProgressKind kind) {
    broadcast_progress(download, {{}, done, total, kind});
  }

  // What the reply's head alone decides: a refused status or range, or a
  // length that cannot fit. Deletes the partial file where that is the rule.
  std::optional<TransferOutcome> judge_head() {
    if (cancelled()) return TransferOutcome{Kind::cancelled};
    // Only a 206 reply to a range request continues the old file; another success status means the
    // body starts at byte 0.
    resuming = offset > 0 && status == 206;
    if (resuming) {
      const std::string* range = header("content-range");
      // Bytes from any other position would be appended in the wrong place. Deleting the partial
      // file makes the next attempt start afresh.
      if (!range || !content_range_starts_at(*range, offset)) {
        remove_file(partial);
        return failed(kCouldNotDownload);
      }
    } else if (status < 200 || status > 299) {
      remove_file(partial);
      return failed(kCouldNotDownload);
    }
    if (const std::string* length = header("content-length"); length && is_plain_header(*length)) {
      double remaining = js_number(*length).value_or(std::nan(""));
      double end = static_cast<double>(resuming ? offset : 0) + remaining;
      // With 400 bytes on disk, a length of 700 and a model size of 1000, the end would be 1100,
      // so the reply is refused before any data is read. A length that is no number becomes NaN
      // and is refused too. A length that is too short passes here and fails in finish.
      if (!std::isfinite(end) || end > static_cast<double>(model.size)) {
        remove_file(partial);
        return failed(kTooLarge);
      }
    }
    return std::nullopt;
  }

  // Everything decided once the reply's head is known. Returns false to stop.
  bool accept_head() {
    if (std::optional<TransferOutcome> verdict = judge_head()) return stop(std::move(*verdict));
    // The server sent the whole file despite the range request, so the old bytes are dropped and
    // open_fresh truncates the file.
    if (!resuming) offset = 0;
    return resuming ? open_for_resume() : open_fresh();
  }

  bool open_for_resume() {
    UniqueFd reader(::open(partial.c_str(), O_RDONLY | O_CLOEXEC));
    if (!reader) return stop(failed(errno_text(errno)));
    std::vector<char> buffer(8192);
    // The digest must cover the whole file, so the bytes already on disk are hashed before new
    // ones arrive.
    std::uint64_t left = offset;
    while (left > 0) {
      ssize_t n = ::read(reader.get(), buffer.data(), std::min<std::uint64_t>(left, buffer.size()));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return stop(failed(errno_text(errno)));
      if (n == 0) break;
      digest.update(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
      left -= static_cast<std::uint64_t>(n);
    }
    file.reset(::open(partial.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC));
    if (!file) return stop(failed(errno_text(errno)));
    received = offset;
    return true;
  }

  bool open_fresh() {
    file.reset(::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666));
    if (!file) return stop(failed(errno_text(errno)));
    received = 0;
    return true;
  }

  // Returns false so that a step can record its outcome and leave in one statement.
  bool stop(TransferOutcome result) {
    outcome = std::move(result);
    return false;
  }

  bool take_piece(std::string_view piece) {
    if (cancelled()) return stop({Kind::cancelled});
    digest.update(piece);
    received += piece.size();
    // Checked before the write, so the piece that goes over the limit does not reach the file.
    if (received > model.size) return stop(failed(kTooLarge));
    Clock::time_point now = Clock::now();
    // The first piece is always reported, later ones only when more than 150 ms have passed since
    // the last report. download.done is updated at the same pace and may trail the true count.
    if (!last_progress || now - *last_progress > kProgressGap) {
      last_progress = now;
      std::uint64_t total = model.size > 0 ? model.size : last_total;
      std::uint64_t done = total > 0 ? std::min(received, total) : received;
      {
        std::lock_guard lock(download.mutex);
        download.done = received;
      }
      last_total = total;
      send(done, total, ProgressKind::downloading);
    }
    if (Result<void> written = write_all(file.get(), piece); !written)
      return stop(failed(written.error().message));
    return true;
  }
};

std::string failure_text(const http::HttpError& error) {
  return error.description.empty() ? error.text() : error.description;
}

// No reply to read: a refused head may still decide the partial file's fate.
TransferOutcome no_reply(Transfer& t, const http::HttpError& error) {
  if (error.kind == http::HttpError::Kind::cancelled || t.cancelled()) return {Kind::cancelled};
  if (error.head) {
    t.status = error.head->status;
    t.headers = error.head->headers;
    // The reply was refused by the client but its head is known, so the same rules apply as for an
    // accepted one, including the deletion of the partial file.
    if (std::optional<TransferOutcome> verdict = t.judge_head()) return *verdict;
    // The client refuses a Content-Length that is no number: too large, for us.
    if (error.description.starts_with("Invalid Content-Length")) {
      remove_file(t.partial);
      return failed(kTooLarge);
    }
  }
  return failed(std::string(kCouldNotDownload) + ": " + failure_text(error));
}

// Feeds the body to the file in pieces of at most kPiece bytes; nothing
// once all of it arrived.
std::optional<TransferOutcome> read_body(Transfer& t, http::HttpStream& stream) {
  while (true) {
    if (t.cancelled()) return TransferOutcome{Kind::cancelled};
    http::HttpResult<std::optional<std::string>> chunk = stream.next_chunk();
    if (!chunk) {
      if (chunk.error().kind == http::HttpError::Kind::cancelled || t.cancelled())
        return TransferOutcome{Kind::cancelled};
      return failed(std::string(kCouldNotDownload) + ": " + failure_text(chunk.error()));
    }
    // An empty optional marks the end of the body; whether enough arrived is for finish to decide.
    if (!*chunk) return std::nullopt;
    // A chunk of 150000 bytes goes out as 65536, 65536 and 18928, with a look at the cancel token
    // before each piece.
    for (std::string_view rest = **chunk; !rest.empty();
         rest.remove_prefix(std::min(rest.size(), kPiece)))
      if (!t.take_piece(rest.substr(0, kPiece))) return t.outcome;
  }
}

TransferOutcome finish(Transfer& t) {
  // The data is flushed to disk before the rename, so that the final name is not given to content
  // still waiting to be written.
  if (::fsync(t.file.get()) != 0) return failed(errno_text(errno));
  crypto::Sha256Digest sum = t.digest.finish();
  t.file.reset();
  if (t.received == t.model.size && crypto::to_hex(sum) == t.model.sha256) {
    std::error_code error;
    std::filesystem::rename(t.partial, model_file_path(t.downloads, t.model), error);
    if (error) return failed(error.message());
    // Must follow the rename, because the receipt takes the modification time from the final path.
    write_receipt(t.downloads, t.model);
    {
      std::lock_guard lock(t.download.mutex);
      t.download.done = t.model.size;
    }
    std::uint64_t total = t.last_total > 0 ? t.last_total : t.received;
    t.send(total, total, ProgressKind::ready);
    return {Kind::ready};
  }
  // With a size of 1000, stopping at 600 keeps the partial file so that the next attempt can ask
  // for the rest. At 1000 with a wrong digest there is nothing left to ask for, so the file is
  // deleted.
  if (t.received >= t.model.size) remove_file(t.partial);
  return failed(kIncomplete);
}

}  // namespace

std::string model_file_url(const ModelDownloads& downloads, const LocalModel& model) {
  return downloads.host + "/" + model.id + "/resolve/" + model.revision + "/" + model.filename;
}

TransferOutcome fetch_model_file(ModelDownloads& downloads, const LocalModel& model,
                                 ModelDownload& download) {
  CancelToken token;
  {
    std::lock_guard lock(download.mutex);
    token = download.cancel;
  }
  // The braces fill the first five members in the order they are declared; the others keep their
  // defaults.
  Transfer t{downloads, model, download, token, partial_file_path(downloads, model)};
  t.last_total = model.size;
  t.send(0, model.size, ProgressKind::downloading);

  std::error_code error;
  std::uintmax_t partial_size = std::filesystem::file_size(t.partial, error);
  if (!error) {
    t.offset = partial_size;
    // A partial file that is already full size or larger leaves no range to request, so the
    // download starts over.
    if (partial_size >= model.size) {
      remove_file(t.partial);
      t.offset = 0;
    }
  }

  http::PreparedRequest request{.url = model_file_url(downloads, model),
                                .headers = {{"User-Agent", "Kiv"}}};
  // An offset of 400 gives "bytes=400-", which means from byte 400 to the end.
  if (t.offset > 0)
    request.headers.emplace_back("Range", "bytes=" + std::to_string(t.offset) + "-");
  http::HttpResult<http::HttpStream> stream = http::stream_reply(
      request, kTotalTimeout, [token] { return cancel_token_is_cancelled(token); },
      kDownloadOptions);
  if (!stream) return no_reply(t, stream.error());
  t.status = stream->status();
  t.headers = stream->headers();
  // accept_head returns false only through stop, so outcome holds a value here.
  if (!t.accept_head()) return *t.outcome;
  if (std::optional<TransferOutcome> stopped = read_body(t, *stream)) return *stopped;
  // Last look at the token; from here on finish runs through without checking it.
  if (t.cancelled()) return {Kind::cancelled};
  return finish(t);
}

}  // namespace kiv::speech
