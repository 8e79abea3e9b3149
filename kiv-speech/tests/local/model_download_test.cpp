/*
 * Drives the model downloader against a local HTTP server and a temporary folder, then checks what
 * is on disk, what was requested and what progress was reported. The fixture's server asks a
 * replaceable handler for its replies, so a test can script full bodies, slow drips, cut
 * connections or redirects. Bytes collect in a partial file, and a finished file is verified
 * through a receipt holding its size, digest and modification time. Tests that cancel or share
 * downloads run the calls on other threads and count on drips long enough for the steps in
 * between. The receipt tests at the end need no server.
 */
#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <future>
#include <thread>

#include "kiv-speech/local/model_downloads.h"
#include "kiv-speech/local/model_receipt.h"
#include "local_fixtures.h"

namespace kiv::speech {
namespace {

using namespace std::chrono_literals;
using kiv::testkit::RecordedRequest;
using kiv::testkit::ScriptedReply;
using testing::blob;
using testing::blob_model;
using testing::read_file;
using testing::serve_blob;
using Clock = std::chrono::steady_clock;

// Collects progress events with their arrival times. Events can arrive on another thread than the
// test's, so the list is guarded by the mutex while a download runs.
struct Recorder {
  std::mutex mutex;
  std::vector<std::pair<DownloadProgress, Clock::time_point>> events;

  ProgressListener listener() {
    // The lambda holds a plain pointer to this recorder, so the recorder must outlive the download
    // that was given the listener.
    return std::make_shared<const std::function<void(const DownloadProgress&)>>(
        [this](const DownloadProgress& event) {
          std::lock_guard lock(mutex);
          events.emplace_back(event, Clock::now());
        });
  }
  // Returns a copy made under the lock, which lets a test poll while events still arrive. The
  // arrival times are left out.
  std::vector<DownloadProgress> kinds() {
    std::lock_guard lock(mutex);
    std::vector<DownloadProgress> out;
    for (auto& [event, at] : events) out.push_back(event);
    return out;
  }
};

// Members are destroyed in reverse order of declaration, so the server goes first, while the
// handler, its mutex, the model bytes and the folder still exist. Keep the server as the last
// member. It must also be built after the handler, which its callback reads.
class ModelDownloadTest : public ::testing::Test {
 protected:
  ModelDownloadTest()
      : m_server([this](const RecordedRequest& request) {
          std::function<ScriptedReply(const RecordedRequest&)> handler;
          {
            // The handler is copied under the lock and called outside it, so a slow reply does not
            // block answer() or another request.
            std::lock_guard lock(m_mutex);
            handler = m_handler;
          }
          return handler(request);
        }) {
    // The host is joined with targets that start with a slash, so the trailing slash of the
    // server's root address is taken off.
    std::string host = m_server.url("/");
    host.pop_back();
    // The models folder does not exist yet at this point. Tests that plant a file there create it
    // first.
    downloads = new_model_downloads(folder.path() / "models", host);
  }

  // Applies to requests that arrive from now on. One already being answered keeps the handler it
  // copied.
  void answer(std::function<ScriptedReply(const RecordedRequest&)> handler) {
    std::lock_guard lock(m_mutex);
    m_handler = std::move(handler);
  }
  void serve(const std::string& bytes) {
    answer([bytes](const RecordedRequest& request) { return serve_blob(request, bytes); });
  }
  std::vector<RecordedRequest> requests() const { return m_server.requests(); }

  std::filesystem::path file(const LocalModel& model) const {
    return model_file_path(*downloads, model);
  }
  std::filesystem::path part(const LocalModel& model) const {
    return partial_file_path(*downloads, model);
  }
  std::string error_text(const std::expected<std::filesystem::path, SpeechError>& result) {
    return result ? "(ready)" : display_text(result.error());
  }

  testing::TempFolder folder;
  std::shared_ptr<ModelDownloads> downloads;
  // Must stay declared before the model, whose size and digest are made from these bytes.
  const std::string bytes = blob(300'000);
  const LocalModel model = blob_model("small-gguf", bytes);

 private:
  std::mutex m_mutex;
  // A test that sets no handler gets status 500, so an unplanned request shows up as a failed
  // download.
  std::function<ScriptedReply(const RecordedRequest&)> m_handler = [](const RecordedRequest&) {
    return ScriptedReply{500};
  };
  kiv::testkit::HttpServer m_server;
};

TEST_F(ModelDownloadTest, FreshDownloadInstallsTheFileAndItsReceipt) {
  serve(bytes);
  Recorder recorder;
  auto result = ensure_model_file(downloads, model, recorder.listener());
  ASSERT_TRUE(result) << error_text(result);
  EXPECT_EQ(*result, file(model));
  EXPECT_EQ(read_file(file(model)), bytes);
  EXPECT_FALSE(std::filesystem::exists(part(model)));

  ASSERT_EQ(requests().size(), 1u);
  const RecordedRequest request = requests()[0];
  EXPECT_EQ(request.target,
            "/test-owner/small-gguf/resolve/" + model.revision + "/small-Q8_0.gguf");
  EXPECT_EQ(request.header("user-agent"), "Kiv");
  // There was no partial file, so the request asks for the whole model and carries no Range
  // header.
  EXPECT_EQ(request.header_count("range"), 0u);

  // The receipt records the modification time of the installed file, so the expected text can be
  // built only after the download. The comparison is byte for byte, key order and absence of
  // spaces included.
  std::uint64_t modified = *file_modified_ns(file(model));
  EXPECT_EQ(read_file(receipt_path(*downloads, model)),
            "{\"bytes\":300000,\"sha256\":\"" + model.sha256 +
                "\",\"modified_ns\":" + std::to_string(modified) + "}");
  auto events = recorder.kinds();
  // Only the first and last events are fixed: 0 of 300,000 at the start and 300,000 of 300,000
  // when ready. How many come between depends on timing.
  ASSERT_GE(events.size(), 3u);
  EXPECT_EQ(events.front(), (DownloadProgress{"", 0, 300'000, ProgressKind::downloading}));
  EXPECT_EQ(events.back(), (DownloadProgress{"", 300'000, 300'000, ProgressKind::ready}));
  EXPECT_TRUE(model_is_verified(*downloads, model));
}

TEST_F(ModelDownloadTest, ProgressComesAtMostEvery150Milliseconds) {
  answer([this](const RecordedRequest&) {
    ScriptedReply reply{200, {}, bytes};
    // 300,000 bytes in pieces of 10,000 make 30 pieces, and at 15 ms each the body takes about 450
    // ms. That leaves room for at least two reports spaced 150 ms apart.
    reply.drip_bytes = 10'000;
    reply.drip_interval = 15ms;
    return reply;
  });
  Recorder recorder;
  ASSERT_TRUE(ensure_model_file(downloads, model, recorder.listener()));
  std::vector<Clock::time_point> progress;
  for (auto& [event, at] : recorder.events)
    if (event.kind == ProgressKind::downloading && event.done > 0) progress.push_back(at);
  ASSERT_GE(progress.size(), 2u);
  // The bound is 20 ms below the nominal 150 ms, because the times are taken in the listener and
  // can jitter.
  for (std::size_t i = 1; i < progress.size(); ++i) EXPECT_GE(progress[i] - progress[i - 1], 130ms);
}

// Each case starts from a partial file of `partial` bytes (0: none).
struct TransferCase {
  // Becomes part of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char* name;
  std::size_t partial;
  // Gets the request and the full model content, from which it can cut or corrupt a body.
  std::function<ScriptedReply(const RecordedRequest&, const std::string& bytes)> reply;
  const char* error;       // nullptr: the download succeeds
  bool part_kept;          // after a failure
  // Empty when the download is expected to ask for the model from its first byte.
  const char* range_sent;  // the Range header of the request
};

// GoogleTest finds this by its name and signature and prints the case name in messages instead of
// the raw bytes of the struct.
void PrintTo(const TransferCase& c, std::ostream* out) {
  *out << c.name;
}

class TransferCases : public ModelDownloadTest,
                      public ::testing::WithParamInterface<TransferCase> {};

// Runs one row of the table: plants the partial file, lets the row's reply answer, then checks the
// request and what is left on disk.
TEST_P(TransferCases, HandleTheReply) {
  const TransferCase& c = GetParam();
  std::filesystem::create_directories(folder.path() / "models");
  if (c.partial) folder.write("models/small-Q8_0.gguf.part", bytes.substr(0, c.partial));
  answer([&](const RecordedRequest& request) { return c.reply(request, bytes); });
  auto result = ensure_model_file(downloads, model, nullptr);
  // Exactly one request also shows that a failed transfer is not repeated within the same call.
  ASSERT_EQ(requests().size(), 1u);
  EXPECT_EQ(requests()[0].header("range"), c.range_sent);
  if (!c.error) {
    ASSERT_TRUE(result) << error_text(result);
    EXPECT_EQ(read_file(file(model)), bytes);
    return;
  }
  EXPECT_EQ(error_text(result), c.error);
  // A failure must leave neither a model file nor a receipt, since either could make a later check
  // take the model for installed. Whether the partial file stays depends on the kind of failure.
  EXPECT_FALSE(std::filesystem::exists(file(model)));
  EXPECT_FALSE(std::filesystem::exists(receipt_path(*downloads, model)));
  EXPECT_EQ(std::filesystem::exists(part(model)), c.part_kept);
}

ScriptedReply honour_range(const RecordedRequest& request, const std::string& bytes) {
  return serve_blob(request, bytes);
}

// The rows fall into three groups: transfers that succeed, failures that drop the partial file
// because its content can't be continued, and failures that keep it for a later resume.
INSTANTIATE_TEST_SUITE_P(
    ModelTransfer, TransferCases,
    ::testing::Values(
        TransferCase{"ResumesWithRange", 1000, honour_range, nullptr, false, "bytes=1000-"},
        TransferCase{"RangeIgnoredStartsOver", 1000,
                     [](const RecordedRequest&, const std::string& b) {
                       // A 200 carries the whole model although bytes from 1000 on were asked for.
                       // Appending it to the old 1000 bytes would give 301,000, so the partial
                       // file has to be started over.
                       return ScriptedReply{200, {}, b};
                     },
                     nullptr, false, "bytes=1000-"},
        TransferCase{"PartialAsLargeAsTheModelIsDropped", 300'000, honour_range, nullptr, false,
                     ""},
        TransferCase{"WrongContentRange", 1000,
                     [](const RecordedRequest&, const std::string& b) {
                       // The reply claims to start at byte 0 where 1000 was requested. Its bytes
                       // do not fit behind the partial file, so the transfer fails.
                       return ScriptedReply{206, {{"Content-Range", "bytes 0-299999/300000"}}, b};
                     },
                     "Could not download the speech model", false, "bytes=1000-"},
        TransferCase{"MissingContentRange", 1000,
                     [](const RecordedRequest&, const std::string& b) {
                       // The body is the right remainder, but without a Content-Range nothing
                       // confirms where it starts, so it is refused as well.
                       return ScriptedReply{206, {}, b.substr(1000)};
                     },
                     "Could not download the speech model", false, "bytes=1000-"},
        TransferCase{"NotFound", 1000,
                     [](const RecordedRequest&, const std::string&) {
                       // An error status during a resume drops the 1000 bytes too, so the next
                       // attempt begins at the first byte.
                       return ScriptedReply{404, {}, "no"};
                     },
                     "Could not download the speech model", false, "bytes=1000-"},
        TransferCase{"LengthAboveTheSize", 0,
                     [](const RecordedRequest&, const std::string& b) {
                       ScriptedReply reply{200, {}, b};
                       // One more than the model's 300,000 bytes. The body itself has the right
                       // size, so the declared length alone causes the error.
                       reply.content_length = "300001";
                       return reply;
                     },
                     "Speech model download was larger than expected", false, ""},
        TransferCase{"LengthNotANumber", 1000,
                     [](const RecordedRequest&, const std::string& b) {
                       ScriptedReply reply{200, {}, b};
                       // A length that can't be read as a number ends with the same error as one
                       // that is too large.
                       reply.content_length = "abc";
                       return reply;
                     },
                     "Speech model download was larger than expected", false, "bytes=1000-"},
        TransferCase{"LengthBelowTheBody", 0,
                     [](const RecordedRequest&, const std::string& b) {
                       ScriptedReply reply{200, {}, b};
                       // The client sees the body end after 1000 of 300,000 bytes. What came is a
                       // valid beginning, so it is kept for a resume.
                       reply.content_length = "1000";
                       return reply;
                     },
                     "Speech model download was incomplete", true, ""},
        TransferCase{"WrongBytes", 0,
                     [](const RecordedRequest&, const std::string& b) {
                       // Same size with other content, so only the digest can tell. The message
                       // matches the short body's, but the partial file goes: it is already full
                       // length and nothing could be added to mend it.
                       return ScriptedReply{200, {}, blob(b.size(), 9)};
                     },
                     "Speech model download was incomplete", false, ""},
        TransferCase{"DroppedConnection", 0,
                     [](const RecordedRequest&, const std::string& b) {
                       ScriptedReply reply{200, {}, b};
                       // The connection breaks after 120,000 of 300,000 bytes. That is a transport
                       // error rather than a short body, and the received part stays.
                       reply.drop_after = 120'000;
                       return reply;
                     },
                     "Could not download the speech model", true, ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ModelDownloadTest, DroppedConnectionResumesOnTheNextAttempt) {
  std::atomic<int> calls{0};
  answer([&](const RecordedRequest& request) {
    ScriptedReply reply = serve_blob(request, bytes);
    // Only the first request is cut. The counter is atomic because the handler runs on the
    // server's side, not on the test's thread.
    if (calls++ == 0) reply.drop_after = 120'000;
    return reply;
  });
  EXPECT_FALSE(ensure_model_file(downloads, model, nullptr));
  // Bytes sent just before the cut may not reach the file, so the size kept can be below 120,000.
  // The resume must start from the size on disk: with 90,000 bytes kept, the header is
  // "bytes=90000-".
  std::uintmax_t kept = std::filesystem::file_size(part(model));
  EXPECT_GT(kept, 0u);
  EXPECT_LE(kept, 120'000u);
  auto result = ensure_model_file(downloads, model, nullptr);
  ASSERT_TRUE(result) << error_text(result);
  EXPECT_EQ(requests().at(1).header("range"), "bytes=" + std::to_string(kept) + "-");
  EXPECT_EQ(read_file(file(model)), bytes);
}

TEST_F(ModelDownloadTest, FollowsRedirects) {
  answer([this](const RecordedRequest& request) {
    // The first request has the model's normal target and is sent on to /cdn/blob. The second
    // matches this prefix and gets the body.
    if (request.target.starts_with("/cdn/")) return serve_blob(request, bytes);
    return ScriptedReply{302, {{"Location", "/cdn/blob"}}, ""};
  });
  auto result = ensure_model_file(downloads, model, nullptr);
  ASSERT_TRUE(result) << error_text(result);
  EXPECT_EQ(requests().size(), 2u);
  // The user agent has to be sent on the redirected request too, not just on the first.
  EXPECT_EQ(requests().at(1).header("user-agent"), "Kiv");
}

TEST_F(ModelDownloadTest, NoServerKeepsThePartialFile) {
  // Nothing is expected to listen on port 1 of the loopback address, so the connection is refused
  // at once. The host is read when a download starts, which is why it can be changed here.
  downloads->host = "http://127.0.0.1:1";
  std::filesystem::create_directories(folder.path() / "models");
  folder.write("models/small-Q8_0.gguf.part", bytes.substr(0, 10));
  Recorder recorder;
  DownloadProgress final_event = download_speech_model(downloads, model, recorder.listener());
  // The returned event carries the error text with both counts at zero, unlike the transfer's own
  // failure event, which still names the total of 300,000.
  EXPECT_EQ(final_event,
            (DownloadProgress{"Could not download the speech model", 0, 0, ProgressKind::failed}));
  EXPECT_EQ(std::filesystem::file_size(part(model)), 10u);
  auto events = recorder.kinds();
  ASSERT_EQ(events.size(), 3u);  // begin, failure, final
  EXPECT_EQ(events[1].kind, ProgressKind::failed);
  EXPECT_EQ(events[1].total, 300'000u);
}

TEST_F(ModelDownloadTest, CancelDuringASlowDripKeepsThePartialFile) {
  answer([this](const RecordedRequest&) {
    ScriptedReply reply{200, {}, bytes};
    // 300 pieces at 20 ms each take about 6 s, so the cancel below arrives long before the end.
    reply.drip_bytes = 1000;
    reply.drip_interval = 20ms;
    return reply;
  });
  Recorder recorder;
  auto waiting = std::async(std::launch::async, [&] {
    return download_speech_model(downloads, model, recorder.listener());
  });
  // Waits until some bytes are reported. Cancelling earlier could leave no partial file to check.
  while (std::ranges::none_of(recorder.kinds(), [](auto& e) { return e.done > 0; }))
    std::this_thread::sleep_for(5ms);
  cancel_current_model_download(*downloads, model);
  // A cancelled download ends as idle without an error text, not as failed.
  EXPECT_EQ(waiting.get(), (DownloadProgress{"", 0, 0, ProgressKind::idle}));
  EXPECT_TRUE(std::filesystem::exists(part(model)));
  EXPECT_FALSE(std::filesystem::exists(file(model)));
}

TEST_F(ModelDownloadTest, VerifiedOrMatchingFilesNeedNoTransfer) {
  serve(bytes);
  std::filesystem::create_directories(folder.path() / "models");
  folder.write("models/small-Q8_0.gguf", bytes);
  ASSERT_TRUE(ensure_model_file(downloads, model, nullptr));  // re-hashed, receipt written
  EXPECT_TRUE(std::filesystem::exists(receipt_path(*downloads, model)));
  Recorder recorder;
  EXPECT_EQ(download_speech_model(downloads, model, recorder.listener()),
            (DownloadProgress{"", 300'000, 300'000, ProgressKind::ready}));
  // An already verified model gives a single ready event, with no downloading event before it.
  EXPECT_EQ(recorder.kinds().size(), 1u);
  EXPECT_TRUE(requests().empty());

  // The write also changes the modification time, so the receipt no longer vouches for the file.
  // It is hashed again, the digest differs, and one transfer replaces it.
  folder.write("models/small-Q8_0.gguf", blob(300'000, 5));  // right size, wrong digest
  ASSERT_TRUE(ensure_model_file(downloads, model, nullptr));
  EXPECT_EQ(requests().size(), 1u);
  EXPECT_EQ(read_file(file(model)), bytes);
}

// Four callers, two models: two callers share one transfer, while the other two wait for their
// turn and one of them gives up.
TEST_F(ModelDownloadTest, OneTransferAtATimeAndWaitersShareOneDownload) {
  const std::string other_bytes = blob(50'000, 3);
  const LocalModel other = blob_model("other-gguf", other_bytes);
  answer([&](const RecordedRequest& request) {
    if (request.target.find("other") != std::string::npos) return serve_blob(request, other_bytes);
    ScriptedReply reply{200, {}, bytes};
    // Ten pieces at 40 ms keep the first transfer busy for about 400 ms, well past the 100 ms
    // pause below.
    reply.drip_bytes = 30'000;
    reply.drip_interval = 40ms;
    return reply;
  });
  auto first =
      std::async(std::launch::async, [&] { return ensure_model_file(downloads, model, nullptr); });
  auto same =
      std::async(std::launch::async, [&] { return ensure_model_file(downloads, model, nullptr); });
  while (requests().empty()) std::this_thread::sleep_for(2ms);
  CancelToken withdraw;
  auto second =
      std::async(std::launch::async, [&] { return ensure_model_file(downloads, other, nullptr); });
  auto withdrawn = std::async(
      std::launch::async, [&] { return ensure_model_file(downloads, other, nullptr, withdraw); });
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(requests().size(), 1u);  // the other model waits for the gate
  cancel_token_cancel(withdraw);
  // Withdrawing one of two waiters must not end the download for the other, whose result is still
  // checked below.
  EXPECT_TRUE(withdrawn.get().error().is_cancelled());  // only that caller
  auto a = first.get(), b = same.get(), c = second.get();
  ASSERT_TRUE(a && b && c);
  EXPECT_EQ(*a, *b);
  // The first two callers caused one request and the remaining waiter the second, which starts
  // after the first transfer is over.
  ASSERT_EQ(requests().size(), 2u);
  EXPECT_NE(requests()[1].target.find("other"), std::string::npos);
}

TEST_F(ModelDownloadTest, CancellingWhileWaitingForTheGateTouchesNothing) {
  const LocalModel other = blob_model("other-gguf", blob(50'000, 3));
  answer([&](const RecordedRequest&) {
    ScriptedReply reply{200, {}, bytes};
    reply.drip_bytes = 30'000;
    reply.drip_interval = 30ms;
    return reply;
  });
  std::filesystem::create_directories(folder.path() / "models");
  // A recognisable leftover: if the cancelled download so much as opened this file for writing,
  // the text would be lost.
  folder.write("models/other-Q8_0.gguf.part", "keep");
  auto first =
      std::async(std::launch::async, [&] { return ensure_model_file(downloads, model, nullptr); });
  while (requests().empty()) std::this_thread::sleep_for(2ms);
  auto second =
      std::async(std::launch::async, [&] { return ensure_model_file(downloads, other, nullptr); });
  std::this_thread::sleep_for(30ms);
  // The catalogue pointer is set to a local vector just for this call and cleared before the
  // vector goes away, so it is never left dangling.
  auto states = [&] {
    std::vector<LocalModel> catalogue{model, other};
    downloads->catalogue = &catalogue;
    auto out = local_model_states(*downloads);
    downloads->catalogue = nullptr;
    return out;
  }();
  EXPECT_EQ(states[0].state, ModelFileState::downloading);
  // A model still waiting for its turn is reported as downloading too, although no byte has been
  // requested for it.
  EXPECT_EQ(states[1].state, ModelFileState::downloading);
  cancel_model_download(*downloads, other);
  EXPECT_TRUE(second.get().error().is_cancelled());
  EXPECT_EQ(read_file(part(other)), "keep");
  EXPECT_TRUE(first.get());
  EXPECT_EQ(requests().size(), 1u);
}

TEST_F(ModelDownloadTest, CancelCurrentSparesADownloadTwoCallersWaitFor) {
  answer([&](const RecordedRequest&) {
    ScriptedReply reply{200, {}, bytes};
    // Fifteen pieces at 30 ms give about 450 ms, which covers the two pauses of 30 and 60 ms
    // before the real cancel.
    reply.drip_bytes = 20'000;
    reply.drip_interval = 30ms;
    return reply;
  });
  auto panel = std::async(std::launch::async,
                          [&] { return download_speech_model(downloads, model, nullptr); });
  auto dictation =
      std::async(std::launch::async, [&] { return ensure_model_file(downloads, model, nullptr); });
  while (requests().empty()) std::this_thread::sleep_for(2ms);
  std::this_thread::sleep_for(30ms);
  cancel_current_model_download(*downloads, model);  // two waiters: nothing happens
  std::this_thread::sleep_for(60ms);
  // Unlike the call above, this one ends the download whatever the number of waiters.
  cancel_model_download(*downloads, model);
  // Both callers see the same cancel in their own form: an idle event from one function, a
  // cancelled error from the other.
  EXPECT_EQ(panel.get().kind, ProgressKind::idle);
  EXPECT_TRUE(dictation.get().error().is_cancelled());
}

TEST(ModelReceipt, ParsesWhatTheWriterWritesAndRefusesTheRest) {
  const std::string digest(64, 'a');
  Receipt receipt{5, digest, 7};
  EXPECT_EQ(receipt_text(receipt), "{\"bytes\":5,\"sha256\":\"" + digest + "\",\"modified_ns\":7}");
  EXPECT_EQ(*parse_receipt(receipt_text(receipt)), receipt);
  // The array form is positional: size, digest, modification time. Surrounding blanks are
  // accepted.
  EXPECT_EQ(*parse_receipt(" [5, \"" + digest + "\", 7] "), receipt);
  // In the object form the order of keys is free, and an unknown key is skipped even when its
  // value is nested.
  EXPECT_EQ(
      *parse_receipt("{\"modified_ns\":7,\"x\":[{}],\"sha256\":\"" + digest + "\",\"bytes\":5}"),
      receipt);
  // Keys the receipt does not know may repeat; known ones may not.
  EXPECT_EQ(*parse_receipt("{\"x\":1,\"bytes\":5,\"x\":{\"y\":1,\"y\":2},\"sha256\":\"" + digest +
                           "\",\"modified_ns\":7}"),
            receipt);
  // Refused are repeated or absent keys, a negative or fractional size, an array that is too
  // short, text after the closing brace, and a value that is neither object nor array.
  for (std::string bad : {"{\"bytes\":5,\"bytes\":5,\"sha256\":\"a\",\"modified_ns\":7}",
                          "{\"bytes\":5,\"sha256\":\"a\"}",
                          "{\"bytes\":5,\"sha256\":\"a\",\"modified_ns\":7,\"sha256\":\"a\"}",
                          "{\"bytes\":-5,\"sha256\":\"a\",\"modified_ns\":7}",
                          "{\"bytes\":5.0,\"sha256\":\"a\",\"modified_ns\":7}", "[5,\"a\"]",
                          "{\"bytes\":5,\"sha256\":\"a\",\"modified_ns\":7} x", "\"text\""})
    EXPECT_FALSE(parse_receipt(bad)) << bad;
}

// The file is not hashed here. A receipt counts when its size and modification time fit the file
// and its digest equals the model's.
TEST(ModelReceipt, VerificationComparesMetadataOnly) {
  testing::TempFolder folder;
  auto downloads = new_model_downloads(folder.path(), "http://127.0.0.1:1");
  const std::string bytes = blob(1000);
  const LocalModel model = blob_model("m-gguf", bytes);
  const auto path = folder.write(model.filename, bytes);
  const auto receipt = receipt_path(*downloads, model);
  const std::string modified = std::to_string(*file_modified_ns(path));
  auto verified_with = [&](const std::string& text) {
    // Forgetting comes first. Otherwise the fingerprint cached from an earlier accepted text could
    // answer in place of the new one.
    forget_receipt(*downloads, model);
    folder.write(receipt.filename().string(), text);
    return model_is_verified(*downloads, model);
  };
  // The same digest in capital letters is refused, so the comparison is by exact text.
  std::string upper = model.sha256;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(verified_with("{\"bytes\":1000,\"sha256\":\"" + model.sha256 +
                            "\",\"modified_ns\":" + modified + "}"));
  EXPECT_FALSE(verified_with("{\"bytes\":1000,\"sha256\":\"" + upper +
                             "\",\"modified_ns\":" + modified + "}"));
  EXPECT_TRUE(verified_with("[1000,\"" + model.sha256 + "\"," + modified + "]"));
  EXPECT_FALSE(verified_with("[999,\"" + model.sha256 + "\"," + modified + "]"));

  // Deleting the receipt while running: the cached fingerprint still holds.
  ASSERT_TRUE(verified_with("[1000,\"" + model.sha256 + "\"," + modified + "]"));
  std::filesystem::remove(receipt);
  EXPECT_TRUE(model_is_verified(*downloads, model));
  // One nanosecond later: neither the cache nor a receipt matches.
  write_receipt(*downloads, model);
  // UTIME_OMIT leaves the access time alone. Only the second entry, the modification time, is set.
  struct timespec times[2] = {{0, UTIME_OMIT}, {0, 0}};
  std::uint64_t ns = *file_modified_ns(path) + 1;
  // Splits the nanosecond count into seconds and rest: 1,700,000,000,000,000,001 becomes
  // 1,700,000,000 s and 1 ns.
  times[1] = {static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  EXPECT_FALSE(model_is_verified(*downloads, model));
  // Presence does not depend on the modification time, so the file still counts as present while
  // it is no longer verified.
  EXPECT_TRUE(model_file_present(*downloads, model));
}

}  // namespace
}  // namespace kiv::speech
