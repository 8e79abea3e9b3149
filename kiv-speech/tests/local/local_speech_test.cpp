/*
 * Exercises local speech around its outside programs: finding the worker and engine folder,
 * starting the worker, deleting models, and talking to the Apple helper. Small shell scripts play
 * the programs and a local HTTP server plays the model host, so nothing has to be installed. Files
 * live in a temporary folder, and the fixture clears the environment variables that would steer
 * the search. The deletion test depends on its order: it goes from a running download to a busy
 * worker and then to an idle one.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "kiv-speech/local/local_speech.h"
#include "kiv-speech/local/model_downloads.h"
#include "kiv-speech/local/model_receipt.h"
#include "local_fixtures.h"
#include "testkit_scoped_env/scoped_env.h"

namespace kiv::speech {
namespace {

using namespace std::chrono_literals;
using testing::TempFolder;
using testkit::ScopedEnv;

class LocalSpeechTest : public ::testing::Test {
 protected:
  // Only names the folder. A test that searches from it creates it first.
  std::filesystem::path companion() const { return folder.path() / "app" / "bin"; }
  // An empty file is enough, since the search looks at the name and kind of the file and not at
  // its content.
  void make_library(const std::string& relative) const {
    folder.write("app/" + relative + "/libtranscribe.so", "");
  }
  // The script swallows its input and prints nothing, so a worker started from it stays alive
  // without ever replying. It ends when its input is closed.
  std::string script_that_hangs() const {
    auto path = folder.write("hang.sh", "#!/bin/sh\ncat >/dev/null\n");
    ::chmod(path.c_str(), 0755);
    return path.string();
  }

  TempFolder folder;
  // Both variables are cleared for each test, so a value set in the developer's shell cannot
  // change what the searches find.
  ScopedEnv helper{"KIV_TRANSCRIBE_HELPER", nullptr};
  ScopedEnv engine_dir{"KIV_TRANSCRIBE_DIR", nullptr};
};

TEST_F(LocalSpeechTest, FindsTheWorkerProgram) {
  std::filesystem::create_directories(companion());
  // The default path is returned even when nothing is there. The failure then appears on starting
  // the worker, with a path that can be shown.
  EXPECT_EQ(find_worker_program(companion()), companion() / "kiv-transcribe");  // nothing there
  {
    // An empty value counts as not set.
    ScopedEnv empty("KIV_TRANSCRIBE_HELPER", "");
    EXPECT_EQ(find_worker_program(companion()), companion() / "kiv-transcribe");
  }
  {
    ScopedEnv set("KIV_TRANSCRIBE_HELPER", "/no/such/worker");
    // A path from the environment is taken as it is, without a check that it exists.
    EXPECT_EQ(find_worker_program(companion()), "/no/such/worker");
  }
  folder.write("app/bin/kiv-transcribe/x", "");  // a folder does not count
  EXPECT_EQ(find_worker_program(companion()), companion() / "kiv-transcribe");
}

TEST_F(LocalSpeechTest, FindsTheEngineFolderInOrder) {
  // The candidates are reached through "..", which the system can only resolve if the bin folder
  // itself exists.
  std::filesystem::create_directories(companion());
  EXPECT_EQ(find_engine_folder(companion()), std::nullopt);
  folder.write("app/transcribe/libtranscribe.so/x", "");  // a folder named like the library
  EXPECT_EQ(find_engine_folder(companion()), std::nullopt);
  // The folders are added from the lowest rank to the highest, so each new find shows that it
  // beats the one before. The expected paths keep their ".." because path equality compares the
  // parts as written.
  make_library("app.asar.unpacked/node_modules/@transcribe-cpp/linux-x64-cpu-vulkan");
  EXPECT_EQ(find_engine_folder(companion()), companion() / ".." /
                                                 "app.asar.unpacked/node_modules/@transcribe-cpp" /
                                                 "linux-x64-cpu-vulkan");
  make_library("transcribe/linux-x64-cpu-vulkan");
  EXPECT_EQ(find_engine_folder(companion()),
            companion() / ".." / "transcribe" / "linux-x64-cpu-vulkan");

  std::filesystem::create_directories(folder.path() / "empty");
  // A folder named by the environment but lacking the library is passed over, and the search goes
  // on as if it had not been named.
  ScopedEnv without_library("KIV_TRANSCRIBE_DIR", (folder.path() / "empty").c_str());
  EXPECT_EQ(find_engine_folder(companion()),
            companion() / ".." / "transcribe" / "linux-x64-cpu-vulkan");
  folder.write("custom/libtranscribe.so", "");
  // Sets the same variable again while the earlier setting is still in scope; the two are undone
  // in reverse order.
  ScopedEnv with_library("KIV_TRANSCRIBE_DIR", (folder.path() / "custom").c_str());
  EXPECT_EQ(find_engine_folder(companion()), folder.path() / "custom");
}

TEST_F(LocalSpeechTest, AMissingWorkerFailsTheFirstRunWithItsSpawnText) {
  ScopedEnv set("KIV_TRANSCRIBE_HELPER", "/no/such/kiv-transcribe");
  // Creating the service succeeds although the worker is missing; the error comes with the first
  // transcription. The model file need not exist either, because starting the program fails first.
  auto local = new_local_speech(companion(), folder.path() / "models", folder.path());
  EXPECT_EQ(local->engine->worker_program, "/no/such/kiv-transcribe");
  EXPECT_EQ(local->downloads->host, kDefaultModelHost);
  LocalModel model;
  model.id = "o/m";
  std::vector<float> samples(16);
  auto result = transcribe_local(local->engine, model, "/tmp/model", samples.data(), samples.size(),
                                 "en", {});
  ASSERT_FALSE(result);
  EXPECT_EQ(display_text(result.error()), "spawn /no/such/kiv-transcribe ENOENT");
}

TEST_F(LocalSpeechTest, DeletesModelsOnlyWhenNothingUsesThem) {
  const std::string bytes = testing::blob(40'000);
  const LocalModel model = testing::blob_model("del-gguf", bytes);
  auto local = new_local_speech(companion(), folder.path() / "models", folder.path());

  // While its download runs: refused, nothing removed.
  kiv::testkit::HttpServer server([&](const kiv::testkit::RecordedRequest&) {
    kiv::testkit::ScriptedReply reply{200, {}, bytes};
    // 40,000 bytes in pieces of 1,000 with 20 ms between them take about 0.8 seconds, which leaves
    // time to try the deletion in mid-download.
    reply.drip_bytes = 1000;
    reply.drip_interval = 20ms;
    return reply;
  });
  std::string host = server.url("/");
  // Drops the slash at the end, so the host can be joined with a path.
  host.pop_back();
  local->downloads->host = host;
  // Puts a partial file in place beforehand, so the check that it survives does not depend on how
  // far the download has come. The server ignores ranges and sends the whole blob, which must
  // still end in a good file.
  folder.write("models/del-Q8_0.gguf.part", "x");
  auto downloading = std::async(
      std::launch::async, [&] { return ensure_model_file(local->downloads, model, nullptr); });
  while (server.requests().empty()) std::this_thread::sleep_for(2ms);
  // The loop above has seen a request reach the server, so the download is under way at this
  // point.
  EXPECT_FALSE(delete_local_model(*local, model));
  EXPECT_TRUE(std::filesystem::exists(partial_file_path(*local->downloads, model)));
  // Waits for the download to end; from here on it can no longer be the reason for a refusal.
  ASSERT_TRUE(downloading.get());

  // While a busy worker has it loaded: refused.
  local->engine->worker_program = script_that_hangs();
  const std::string path = model_file_path(*local->downloads, model).string();
  std::shared_ptr<WorkerClient> worker = ensure_worker(local->engine, model, path, false);
  // Raising the counter by hand stands in for a running transcription. It must be back at zero
  // before the last attempt, or that would be refused as well.
  ++worker->busy;
  EXPECT_FALSE(delete_local_model(*local, model));
  --worker->busy;

  // Otherwise the worker stops and the files and receipt go.
  EXPECT_TRUE(delete_local_model(*local, model));
  EXPECT_EQ(local->engine->current, nullptr);
  // The local pointer keeps the client object alive after the engine has let go of it, so the test
  // can still ask whether its process is gone.
  EXPECT_FALSE(worker_pid(*worker).has_value());
  EXPECT_FALSE(std::filesystem::exists(path));
  EXPECT_FALSE(std::filesystem::exists(receipt_path(*local->downloads, model)));
  EXPECT_FALSE(model_is_verified(*local->downloads, model));
}

TEST(AppleSpeech, TheHelperIsMissingOnLinux) {
  TempFolder folder;
  auto local = new_local_speech(folder.path(), folder.path() / "models", folder.path());
  const std::string helper = apple_helper_path(*local).string();
  auto result =
      transcribe_with_apple_helper(local->apple, helper, "en", folder.path() / "take.wav");
  ASSERT_FALSE(result);
  EXPECT_EQ(display_text(result.error()), "spawn " + helper + " ENOENT");
  // A failed start must leave no helper behind, so that a later call does not take it for a
  // running one.
  EXPECT_EQ(local->apple->helper, nullptr);
}

// The script insists on the --serve argument, logs each request before answering it, and copies
// the request's id into its answer.
TEST(AppleSpeech, TalksToAHelperLineByLine) {
  TempFolder folder;
  // Echoes each request back, then answers it with segments.
  auto script = folder.write(
      "kiv-speech",
      "#!/bin/sh\n"
      "[ \"$1\" = --serve ] || exit 9\n"
      "while read line; do\n"
      "  echo \"$line\" >> " +
          (folder.path() / "requests").string() +
          "\n"
          "  id=$(echo \"$line\" | sed 's/.*\"id\":\\([0-9]*\\).*/\\1/')\n"
          "  echo '{\"id\":'$id',\"segments\":[\"Hello\",\", world\",3],\"text\":\"no\"}'\n"
          "done\n");
  ::chmod(script.c_str(), 0755);
  auto client = new_apple_speech_client(600s);
  auto first =
      transcribe_with_apple_helper(client, script.string(), "en-US", folder.path() / "a.wav");
  ASSERT_TRUE(first) << display_text(first.error());
  // The segments win over the "text" member, and the number 3 among them is skipped. No space is
  // put before the comma.
  EXPECT_EQ(*first, "Hello, world");
  warm_apple_helper(client, script.string(), "de");
  // The ids 1 and 2 show that both requests came from one running count. Warming sends a locale
  // without a path, as there is no audio to read.
  EXPECT_EQ(testing::read_file(folder.path() / "requests"),
            "{\"id\":1,\"locale\":\"en-US\",\"path\":\"" + (folder.path() / "a.wav").string() +
                "\"}\n{\"id\":2,\"locale\":\"de\"}\n");
  stop_apple_helper(*client, true, nullptr);
  EXPECT_EQ(client->helper, nullptr);
}

TEST(AppleSpeech, DecodesReplies) {
  // A numeric id is forced into the unsigned range: -4 becomes 0, 2.9 becomes 2 and 1e30 becomes
  // 2^64 - 1. Without such limits, converting an out-of-range double would be undefined. An id
  // given as text makes the line unreadable, as does a "text" that is not a string. The flag in
  // the middle marks an error reply.
  struct Case {
    const char* line;
    std::optional<AppleReply> reply;
  } cases[] = {
      {R"({"id":3,"text":"hi"})", AppleReply{3, false, "hi"}},
      {R"({"id":-4,"text":"hi"})", AppleReply{0, false, "hi"}},
      {R"({"id":2.9,"error":"denied"})", AppleReply{2, true, "denied"}},
      {R"({"id":1e30,"segments":[]})", AppleReply{18446744073709551615ull, false, ""}},
      {R"({"id":1,"segments":["你好","世界",{}]})", AppleReply{1, false, "你好世界"}},
      {R"({"id":"1","text":"hi"})", std::nullopt},
      {R"({"id":1,"text":5})", std::nullopt},
      {R"([1,"hi"])", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(decode_apple_reply(c.line), c.reply) << c.line;
}

}  // namespace
}  // namespace kiv::speech
