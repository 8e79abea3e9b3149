/*
 * Runs cloud transcriptions that take several requests: upload the audio, create a job, poll it
 * until it ends, read the text, then delete what was left at the provider. run_transcription_job
 * fixes one deadline and hands a JobContext to a protocol function shaped like upload_and_poll_job
 * or files_and_transcriptions_job. Requests sent through that context are cut to the time left
 * before the deadline. Requests whose reply carries an id to delete later go through
 * send_create_request, which can leave a detached thread behind on a cancel. Cleanup is detached
 * too, so these threads work on their own copies and share the transport by shared_ptr.
 */
#include "kiv-speech/providers/transcription_jobs.h"

#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/utf8.h"
#include "kept_regex.h"
#include "kiv-speech/js_text.h"
#include "kiv-speech/providers/request_assembly.h"
#include "kiv-speech/providers/transcription_request.h"

namespace kiv::speech {
namespace {

using Clock = std::chrono::steady_clock;
// Longest piece of a provider's own failure message that poll_job passes on, in UTF-16 code units.
constexpr std::size_t kJobMessageUnits = 180;
// How often a caller waiting for a create request looks at its cancel token.
constexpr auto kCancelSlice = std::chrono::milliseconds(25);

// The error for a deadline noticed between requests. run_transcription_job replaces its text with
// one that names the provider, unless the request was cancelled.
SpeechError timed_out() {
  return SpeechError::message(http::HttpError{http::HttpError::Kind::timeout, {}}.text());
}

// Text that is missing, not a string or made of whitespace alone gives nullopt, which the callers
// report as "returned nothing" instead of handing back an empty transcript.
std::optional<std::string> read_trimmed_text(const json::Json* value) {
  if (!value || !value->is_string()) return std::nullopt;
  std::string_view text = trim_whitespace_bom(value->get_ref<const std::string&>());
  if (text.empty()) return std::nullopt;
  return std::string(text);
}

// Used where a detached thread takes the credentials, since that thread may outlive the object the
// caller holds.
Credentials copy_credentials(const Credentials& credentials) {
  return credentials;
}

SpeechResult<http::PreparedRequest> job_request(const JobContext& context, const std::string& path,
                                                RequestSpec spec) {
  return prepare_request(context.request.provider, context.request.credentials, path, spec);
}

RequestSpec get_spec() {
  return RequestSpec{};
}

SpeechError nothing_returned(const JobContext& context) {
  return SpeechError::message(context.request.provider.name + " returned nothing");
}

// A reply that is valid JSON but not an object becomes an empty object. Later lookups then simply
// find no member: a create step fails with "no job id", and poll_job treats the missing status as
// a job still running.
std::expected<json::Json, SpeechError> job_reply(std::expected<json::Json, RequestError> reply) {
  if (!reply) return std::unexpected(to_speech_error(reply.error()));
  if (!reply->is_object()) return json::Json::object();
  return std::move(*reply);
}

// One create request in flight, shared by the caller and the thread sending it.
struct CreateCall {
  // Guards reply and abandoned. Whichever of the two is set first under this lock decides who
  // deals with the reply: the waiting caller or the sending thread.
  std::mutex mutex;
  std::condition_variable answered;
  std::optional<std::expected<json::Json, SpeechError>> reply;
  // Set by the caller when it leaves on a cancel; from then on the sending thread must delete what
  // the request created.
  bool abandoned = false;
};

// Sends a request whose reply names something the provider keeps (an uploaded
// file, a transcription job) by its "id". Stopping that request on a cancel
// would leave the thing behind with nobody knowing its id, so the request runs
// to its end on a thread of its own: a cancel returns the caller at once, and
// the id that arrives later is deleted (`path_prefix` + id) by that thread.
std::expected<json::Json, SpeechError> send_create_request(const JobContext& context,
                                                           const http::PreparedRequest& request,
                                                           std::string path_prefix) {
  const OptionalCancel& cancel = context.request.cancel;
  // Without a token the wait can't be cut short, so the caller can send the request itself and no
  // extra thread is needed.
  if (!cancel) return send_job_request(context, request);
  if (cancel_token_is_cancelled(*cancel)) return std::unexpected(SpeechError::cancelled());
  auto left = context.deadline - Clock::now();
  if (left <= Clock::duration::zero()) return std::unexpected(timed_out());
  auto timeout = std::min<std::chrono::nanoseconds>(context.request_timeout, left);

  // Held by both sides, because on a cancel the caller returns while the thread still needs the
  // mutex and the flag.
  auto call = std::make_shared<CreateCall>();
  // Everything is captured by value: after a cancel, the context and the request belong to a
  // caller that may be gone by the time the reply arrives.
  std::thread([call, transport = context.transport, provider = context.request.provider,
               credentials = copy_credentials(context.request.credentials), request, timeout,
               path_prefix = std::move(path_prefix)] {
    // The nullopt takes the place of the cancel token, so a cancel doesn't stop this request; the
    // timeout still bounds it.
    auto reply = job_reply(
        send_json_request(*transport, provider, credentials, request, timeout, std::nullopt));
    {
      // The lock covers both the check and the handover. Were it released in between, the caller
      // could abandon the call just before the reply is stored, and the created item would be left
      // undeleted.
      std::lock_guard lock(call->mutex);
      if (!call->abandoned) {
        call->reply = std::move(reply);
        call->answered.notify_all();
        return;
      }
    }
    // From here on the caller has gone. A failed request gave no id, so there is nothing to
    // delete.
    if (!reply) return;
    auto id = read_job_id(provider, json::find_member(*reply, "id"));
    if (id) delete_remote_paths(transport, provider, credentials, {path_prefix + *id});
  }).detach();

  std::unique_lock lock(call->mutex);
  // The deadline isn't checked here, because the request already carries a timeout cut to it and
  // its failure arrives as a reply too. The predicate is tested again at each timeout, so a reply
  // that is already there wins over a cancel.
  while (!call->answered.wait_for(lock, kCancelSlice, [&] { return call->reply.has_value(); })) {
    if (!cancel_token_is_cancelled(*cancel)) continue;
    // wait_for returns with the lock held, so the thread can't store a reply between the
    // predicate's last test and this line.
    call->abandoned = true;
    return std::unexpected(SpeechError::cancelled());
  }
  return std::move(*call->reply);
}

}  // namespace

// Checks the size, works out the time limits, runs the protocol and turns a failure past the
// deadline into a timeout that names the provider.
std::expected<TranscriptResult, SpeechError> run_transcription_job(
    std::shared_ptr<const HttpTransport> transport, const CloudTranscriptionRequest& request,
    const JobProtocol& protocol) {
  if (auto too_long = check_upload_size(request.wav)) return std::unexpected(*too_long);
  std::chrono::nanoseconds request_timeout = cloud_request_timeout(request.wav);
  std::chrono::nanoseconds poll_interval = kJobPollInterval;
  std::chrono::nanoseconds overall_limit = request_timeout + kJobExtraTime;
  // A job_timing in the request replaces the poll interval and the overall limit, but the limit
  // for a single request still follows from the recording.
  if (request.job_timing) {
    poll_interval = request.job_timing->poll_interval;
    overall_limit = request.job_timing->overall_limit;
  }
  // The deadline is computed once, so uploads, polls and result requests all draw on the same
  // budget.
  JobContext context{std::move(transport), request,         poll_interval,
                     overall_limit,        request_timeout, Clock::now() + overall_limit};
  auto outcome = protocol(context);
  // A transcript that arrives just after the deadline is still returned.
  if (outcome) return outcome;
  // A cancelled request keeps its own error even when the deadline has passed as well.
  bool cancelled = request.cancel && cancel_token_is_cancelled(*request.cancel);
  if (!cancelled && Clock::now() >= context.deadline)
    return std::unexpected(SpeechError::message(request.provider.name + " timed out"));
  return outcome;
}

std::expected<json::Json, SpeechError> send_job_request(const JobContext& context,
                                                        const http::PreparedRequest& request) {
  auto left = context.deadline - Clock::now();
  if (left <= Clock::duration::zero()) return std::unexpected(timed_out());
  // With a request timeout of 60 s and 10 s left before the deadline, the request gets 10 s.
  auto timeout = std::min<std::chrono::nanoseconds>(context.request_timeout, left);
  return job_reply(send_json_request(*context.transport, context.request.provider,
                                     context.request.credentials, request, timeout,
                                     context.request.cancel));
}

// Waits, then asks for the status, until the job completes, fails, is cancelled or runs out of
// time. The first wait comes before the first request. A failed status request ends the polling
// without a retry. `error_field` names the member that holds the provider's failure message.
std::expected<json::Json, SpeechError> poll_job(const JobContext& context,
                                                const http::PreparedRequest& status_request,
                                                std::string_view error_field) {
  const std::string& provider = context.request.provider.name;
  while (true) {
    auto left = context.deadline - Clock::now();
    if (left <= Clock::duration::zero()) return std::unexpected(timed_out());
    auto wait = std::min<std::chrono::nanoseconds>(context.poll_interval, left);
    if (context.request.cancel) {
      // A false result is taken as a cancel during the wait.
      if (!cancel_token_wait(*context.request.cancel, wait))
        return std::unexpected(SpeechError::cancelled());
    } else {
      std::this_thread::sleep_for(wait);
    }
    // A shortened wait means the deadline came before the next poll was due. With an interval of 3
    // s and 2 s left, it waits 2 s and gives up without another request.
    if (wait < context.poll_interval) return std::unexpected(timed_out());

    auto reply = send_job_request(context, status_request);
    if (!reply) return reply;
    std::optional<std::string> status = json::get_string(*reply, "status");
    // A status other than the ones tested here, or none at all, means another round.
    if (status == "completed") return reply;
    if (status == "error" || status == "failed") {
      std::optional<std::string> message = json::get_string(*reply, error_field);
      std::string text = message ? utf16_prefix(*message, kJobMessageUnits) : "unknown error";
      return std::unexpected(SpeechError::message(provider + " failed: " + text));
    }
  }
}

// The id is put into request paths, so it must be a string of 1 to 128 letters, digits, "_" or
// "-". An id such as "a/b" would change the path and is refused, as is a numeric id. A regex that
// fails to run counts as no match.
std::expected<std::string, SpeechError> read_job_id(const ProviderInfo& provider,
                                                    const json::Json* value) {
  if (value && value->is_string()) {
    const std::string& id = value->get_ref<const std::string&>();
    auto ok = KIV_KEPT_REGEX("^[A-Za-z0-9_-]{1,128}$").is_match(id);
    if (ok && *ok) return id;
  }
  return std::unexpected(SpeechError::message(provider.name + " returned no job id"));
}

// Deletes the paths in the background, so the caller gets its result without waiting. The outcome
// of the deletion is not reported back.
void start_job_cleanup(std::shared_ptr<const HttpTransport> transport, const ProviderInfo& provider,
                       const Credentials& credentials, std::vector<std::string> paths) {
  std::thread(delete_remote_paths, std::move(transport), provider, copy_credentials(credentials),
              std::move(paths))
      .detach();
}

std::expected<TranscriptResult, SpeechError> upload_and_poll_job(const JobContext& context) {
  const CloudTranscriptionRequest& request = context.request;
  const ProviderInfo& provider = request.provider;

  RequestSpec upload;
  upload.method = "POST";
  upload.body = http::BytesBody{std::string(request.wav)};
  upload.headers = {{"Content-Type", "application/octet-stream"}};
  auto upload_request = job_request(context, "/upload", upload);
  if (!upload_request) return std::unexpected(upload_request.error());
  // This reply is read for a URL and not for an id, so there is nothing to delete by and the plain
  // send is enough.
  auto uploaded = send_job_request(context, *upload_request);
  if (!uploaded) return std::unexpected(uploaded.error());
  std::optional<std::string> upload_url = json::get_string(*uploaded, "upload_url");
  if (!upload_url || upload_url->size() <= 7 || !upload_url->starts_with("https://"))
    return std::unexpected(SpeechError::message(provider.name + " upload failed"));

  json::Json models = json::Json::array();
  // Lists the chosen model first and "universal-2" after it; when that is the chosen model, it is
  // listed once.
  if (request.model == "universal-2") {
    models.push_back("universal-2");
  } else {
    models.push_back(std::string(request.model));
    models.push_back("universal-2");
  }
  json::Json body = json::Json::object();
  body["audio_url"] = *upload_url;
  body["language_detection"] = true;
  body["speech_models"] = models;
  auto create_request = job_request(context, "/transcript", json_request_spec(body));
  if (!create_request) return std::unexpected(create_request.error());
  auto created = send_create_request(context, *create_request, "/transcript/");
  if (!created) return std::unexpected(created.error());
  auto id = read_job_id(provider, json::find_member(*created, "id"));
  if (!id) return std::unexpected(id.error());

  std::string path = "/transcript/" + *id;
  // The steps run in a lambda so that each early return inside it still reaches the cleanup below.
  auto outcome = [&]() -> std::expected<TranscriptResult, SpeechError> {
    auto status_request = job_request(context, path, get_spec());
    if (!status_request) return std::unexpected(status_request.error());
    auto done = poll_job(context, *status_request, "error");
    if (!done) return std::unexpected(done.error());
    std::optional<std::string> text = read_trimmed_text(json::find_member(*done, "text"));
    if (!text) return std::unexpected(nothing_returned(context));
    TranscriptResult result;
    result.text = std::move(*text);
    result.usage.duration_seconds = positive_duration(json::find_member(*done, "audio_duration"));
    return result;
  }();
  start_job_cleanup(context.transport, provider, request.credentials, {path});
  return outcome;
}

// Here the uploaded file has an id of its own, so both the upload and the job go through
// send_create_request and both are deleted at the end.
std::expected<TranscriptResult, SpeechError> files_and_transcriptions_job(
    const JobContext& context) {
  const CloudTranscriptionRequest& request = context.request;
  const ProviderInfo& provider = request.provider;

  RequestSpec upload;
  upload.method = "POST";
  upload.body = http::FormBody{build_upload_form({}, request.wav, {})};
  auto upload_request = job_request(context, "/files", upload);
  if (!upload_request) return std::unexpected(upload_request.error());
  auto uploaded = send_create_request(context, *upload_request, "/files/");
  if (!uploaded) return std::unexpected(uploaded.error());
  auto file_id = read_job_id(provider, json::find_member(*uploaded, "id"));
  if (!file_id) return std::unexpected(file_id.error());

  // Declared outside the lambda so the cleanup can see it. It stays empty when no valid job id was
  // received.
  std::optional<std::string> transcription_id;
  auto outcome = [&]() -> std::expected<TranscriptResult, SpeechError> {
    json::Json body = json::Json::object();
    body["enable_language_identification"] = true;
    body["file_id"] = *file_id;
    body["model"] = std::string(request.model);
    auto create_request = job_request(context, "/transcriptions", json_request_spec(body));
    if (!create_request) return std::unexpected(create_request.error());
    auto created = send_create_request(context, *create_request, "/transcriptions/");
    if (!created) return std::unexpected(created.error());
    auto id = read_job_id(provider, json::find_member(*created, "id"));
    if (!id) return std::unexpected(id.error());
    transcription_id = *id;

    auto status_request = job_request(context, "/transcriptions/" + *id, get_spec());
    if (!status_request) return std::unexpected(status_request.error());
    auto done = poll_job(context, *status_request, "error_message");
    if (!done) return std::unexpected(done.error());

    // The text comes from a separate request, while the duration is taken from the last status
    // reply.
    auto transcript_request =
        job_request(context, "/transcriptions/" + *id + "/transcript", get_spec());
    if (!transcript_request) return std::unexpected(transcript_request.error());
    auto transcript = send_job_request(context, *transcript_request);
    if (!transcript) return std::unexpected(transcript.error());
    std::optional<std::string> text = read_trimmed_text(json::find_member(*transcript, "text"));
    if (!text) return std::unexpected(nothing_returned(context));

    TranscriptResult result;
    result.text = std::move(*text);
    // The provider gives milliseconds and the usage holds seconds: 1500 becomes 1.5.
    if (auto ms = positive_duration(json::find_member(*done, "audio_duration_ms")))
      result.usage.duration_seconds = *ms / 1000.0;
    return result;
  }();

  // The file is deleted whether or not a job was created. A job whose creation was cancelled
  // midway isn't listed here; the thread in send_create_request deletes it.
  std::vector<std::string> paths;
  if (transcription_id) paths.push_back("/transcriptions/" + *transcription_id);
  paths.push_back("/files/" + *file_id);
  start_job_cleanup(context.transport, provider, request.credentials, std::move(paths));
  return outcome;
}

}  // namespace kiv::speech
