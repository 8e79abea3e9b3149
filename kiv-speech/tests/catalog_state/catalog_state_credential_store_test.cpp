// The credential store against a real gnome-keyring-daemon on a private bus,
// and against a bus with no Secret Service at all.

#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <fstream>
#include <mutex>

#include "catalog_state_test_support.h"
#include "crypto/sha256.h"
#include "kiv-speech/catalog_state/credential_store.h"
#include "testkit_scoped_env/scoped_env.h"
#include "testkit_secret_service/secret_service_bus.h"

namespace kiv::speech {
namespace {

using test::TempFolder;
using test::write_file;
using testkit::SecretServiceBus;

// Has to equal the service attribute the store writes, or lookup would find no item.
constexpr std::string_view kService = "app.kiv.notes.key";

// Keeps order, empty values and repeated names, which the stored-text test depends on.
Credentials pairs(std::vector<std::pair<std::string, std::string>> values) {
  Credentials out;
  for (auto& [name, value] : values) out.push_back({name, SecretString(value)});
  return out;
}

// Turns secrets into plain pairs, so one comparison covers names, values and their order.
std::vector<std::pair<std::string, std::string>> revealed(const Credentials& credentials) {
  std::vector<std::pair<std::string, std::string>> out;
  for (const auto& pair : credentials)
    out.emplace_back(pair.name, std::string(pair.value.reveal()));
  return out;
}

// Each test gets a new folder and its own bus with an unlocked keyring, so saved items do not
// carry over from one test to the next.
class KeyringTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp keeps the test body from running, so no test goes on with a bus
    // that did not start.
    ASSERT_TRUE(bus.ready()) << bus.error();
    store = default_credential_store(folder.path() / "Kiv");
    // The store must talk to the same private bus that secret_tool queries.
    store.bus_address = bus.address();
  }

  // What secret-tool finds for the provider's item.
  std::string lookup(std::string_view provider_id) {
    // The account comes from the key file's path. key_file_path gives nothing for an id it
    // refuses, so only storable ids may be passed here.
    std::string account = secret_account(*key_file_path(store, provider_id));
    ChildRun run = bus.secret_tool(
        {"lookup", "service", std::string(kService), "username", account, "target", "default"});
    return run.stdout_bytes;
  }

  TempFolder folder;
  SecretServiceBus bus{SecretServiceBus::Keyring::unlocked};
  CredentialStore store;
};

TEST_F(KeyringTest, SavedKeysAreSecretServiceItemsUnderTheHashedAccount) {
  ASSERT_TRUE(save_credentials(store, "openai", pairs({{"apiKey", "sk-test-12345678"}})));
  std::string path = (folder.path() / "Kiv" / "keys" / "openai").string();
  // The account is the id, a dash and the first 16 hex digits of the path's SHA-256. It is spelled
  // out here because a change to this naming would leave items already saved under the old account
  // unfound.
  std::string account = "openai-" + crypto::sha256_hex(path).substr(0, 16);
  EXPECT_EQ(secret_account(*key_file_path(store, "openai")), account);
  ChildRun run = bus.secret_tool(
      {"lookup", "service", "app.kiv.notes.key", "username", account, "target", "default"});
  // A lone apiKey is stored as the bare value, without JSON around it.
  EXPECT_EQ(run.stdout_bytes, "sk-test-12345678");

  LoadedCredentials loaded = load_credentials(store, "openai");
  EXPECT_EQ(loaded.state, CredentialState::Found);
  EXPECT_EQ(revealed(loaded.credentials),
            (std::vector<std::pair<std::string, std::string>>{{"apiKey", "sk-test-12345678"}}));

  // Several values travel as one compact JSON object; saving again replaces the item.
  ASSERT_TRUE(save_credentials(
      store, "azure",
      pairs({{"apiKey", "k-123456789"}, {"endpoint", ""}, {"region", "west\"eu"}})));
  // Both values differ from the first save, so an item left over from it would show in the lookup.
  ASSERT_TRUE(
      save_credentials(store, "azure", pairs({{"apiKey", "k-abcdefghi"}, {"region", "westeu"}})));
  EXPECT_EQ(lookup("azure"), R"({"apiKey":"k-abcdefghi","region":"westeu"})");
  EXPECT_EQ(revealed(load_credentials(store, "azure").credentials),
            (std::vector<std::pair<std::string, std::string>>{{"apiKey", "k-abcdefghi"},
                                                              {"region", "westeu"}}));

  // The adapters the request builders and the settings form use.
  auto loader = credential_loader(store);
  ASSERT_TRUE(credential_saver(store)("groq", pairs({{"apiKey", "gsk_abcdefgh"}})));
  ASSERT_TRUE(loader("groq"));
  EXPECT_EQ((*loader("groq"))[0].value.reveal(), "gsk_abcdefgh");
  // A provider without a stored key gives no value at all, not an empty list.
  EXPECT_FALSE(loader("deepgram"));

  // Only empty values remove the item.
  ASSERT_TRUE(save_credentials(store, "azure", pairs({{"apiKey", ""}})));
  EXPECT_EQ(lookup("azure"), "");
  EXPECT_EQ(load_credentials(store, "azure").state, CredentialState::Missing);
}

TEST_F(KeyringTest, KeyFilesMoveIntoTheSecretServiceOnFirstLoad) {
  std::filesystem::path groq = folder.path() / "Kiv" / "keys" / "groq";
  // The first line is the header that load_credentials expects; the key is what follows the line
  // break.
  write_file(groq, "KIVSEAL1\ngsk_abcdefgh");
  LoadedCredentials first = load_credentials(store, "groq");
  EXPECT_EQ(first.state, CredentialState::Found);
  EXPECT_EQ(revealed(first.credentials),
            (std::vector<std::pair<std::string, std::string>>{{"apiKey", "gsk_abcdefgh"}}));
  EXPECT_FALSE(std::filesystem::exists(groq));
  EXPECT_EQ(lookup("groq"), "gsk_abcdefgh");
  // With the file gone, this second load can be answered only by the Secret Service.
  EXPECT_EQ(load_credentials(store, "groq").state, CredentialState::Found);

  // The gateway's key file sits in the configuration folder itself.
  std::filesystem::path gateway = folder.path() / "Kiv" / "cleanup-key";
  write_file(gateway, "KIVSEAL1\n{\"apiKey\":\"vck_12345678\",\"n\":5}");
  // The number `n` is not a string value, so it is left out of the credentials.
  EXPECT_EQ(revealed(load_credentials(store, "gateway").credentials),
            (std::vector<std::pair<std::string, std::string>>{{"apiKey", "vck_12345678"}}));
  EXPECT_FALSE(std::filesystem::exists(gateway));
  // The moved item keeps its JSON form, although saving a lone apiKey would have written the bare
  // value.
  EXPECT_TRUE(lookup("gateway").starts_with("{\"apiKey\""));
}

TEST_F(KeyringTest, ItemsWrittenByOtherClientsReadBackByTheirShape) {
  struct Case {
    std::string stored;
    std::vector<std::pair<std::string, std::string>> expected;
  };
  // Text that is not a JSON object is taken whole as the apiKey, even if it begins with a brace.
  // In a real object, members that are not strings are passed over.
  const Case cases[] = {
      {"plain-key-value", {{"apiKey", "plain-key-value"}}},
      {"{not json at all", {{"apiKey", "{not json at all"}}},
      {R"({"apiKey":"abc12345","port":8080})", {{"apiKey", "abc12345"}}},
  };
  for (const Case& item : cases) {
    std::string account = secret_account(*key_file_path(store, "mistral"));
    // secret-tool reads the secret from standard input, hence the last argument. The attributes
    // are the same in each round, so the new item replaces the one before.
    ChildRun run = bus.secret_tool({"store", "--label=test", "service", std::string(kService),
                                    "username", account, "target", "default"},
                                   item.stored);
    ASSERT_TRUE(run.status.success()) << run.stderr_bytes;
    LoadedCredentials loaded = load_credentials(store, "mistral");
    EXPECT_EQ(loaded.state, CredentialState::Found) << item.stored;
    EXPECT_EQ(revealed(loaded.credentials), item.expected) << item.stored;
  }
}

TEST_F(KeyringTest, ALockedKeyringNeitherAnswersNorPrompts) {
  // Saved before the keyring is locked, so the Missing below is the answer for an item that does
  // exist.
  ASSERT_TRUE(save_credentials(store, "openai", pairs({{"apiKey", "sk-test-12345678"}})));
  ASSERT_TRUE(bus.lock_login_keyring());
  EXPECT_EQ(load_credentials(store, "openai").state, CredentialState::Missing);
  EXPECT_FALSE(save_credentials(store, "groq", pairs({{"apiKey", "gsk_12345678"}})));
  // A refused save must not fall back to writing the key into a file.
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "Kiv" / "keys" / "groq"));
  // A key file cannot move into a locked keyring: it serves and stays.
  std::filesystem::path xai = folder.path() / "Kiv" / "keys" / "xai";
  write_file(xai, "KIVSEAL1\nxai-12345678");
  EXPECT_EQ(load_credentials(store, "xai").state, CredentialState::Found);
  EXPECT_TRUE(std::filesystem::exists(xai));
}

TEST(CredentialStoreTest, WithoutSecretServiceKeyFilesStayAndSavesFail) {
  SecretServiceBus bus(SecretServiceBus::Keyring::none);
  ASSERT_TRUE(bus.ready()) << bus.error();
  TempFolder folder;
  CredentialStore store = default_credential_store(folder.path());
  store.bus_address = bus.address();

  std::filesystem::path key = folder.path() / "keys" / "openai";
  write_file(key, "KIVSEAL1\nsk-file-12345678");
  // Loads twice because the first load must leave the file in place for the next one.
  for (int i = 0; i < 2; ++i) {
    LoadedCredentials loaded = load_credentials(store, "openai");
    EXPECT_EQ(loaded.state, CredentialState::Found);
    EXPECT_EQ(revealed(loaded.credentials),
              (std::vector<std::pair<std::string, std::string>>{{"apiKey", "sk-file-12345678"}}));
    EXPECT_TRUE(std::filesystem::exists(key));
  }

  EXPECT_FALSE(save_credentials(store, "groq", pairs({{"apiKey", "gsk_12345678"}})));
  EXPECT_FALSE(std::filesystem::exists(folder.path() / "keys" / "groq"));
  EXPECT_EQ(load_credentials(store, "groq").state, CredentialState::Missing);
  // Removing works without a store: the key file goes.
  EXPECT_TRUE(save_credentials(store, "openai", {}));
  EXPECT_FALSE(std::filesystem::exists(key));
}

// With no session bus anywhere, the keyring is just missing: nothing forks a
// helper to start a bus (libdbus does for an X display), since a fork of the
// threaded program can hang in the child and outlive it.
TEST(CredentialStoreTest, WithoutASessionBusNoProcessIsForkedToStartOne) {
  // Static because handlers given to pthread_atfork cannot be removed and may run after this test
  // ends. call_once keeps a repeated run of the test from registering a second handler and
  // counting each fork twice.
  static std::atomic<int> forks{0};
  static std::once_flag counting;
  std::call_once(counting, [] {
    // The middle argument is the handler that runs in the parent after a fork, so the count is
    // kept in this process.
    pthread_atfork(
        nullptr, [] { ++forks; }, nullptr);
  });
  TempFolder folder;
  testkit::ScopedEnv no_address("DBUS_SESSION_BUS_ADDRESS", nullptr);
  // An empty folder holds no `bus` socket, which closes the other usual way to a session bus.
  testkit::ScopedEnv no_socket("XDG_RUNTIME_DIR", folder.path().c_str());
  // libdbus tries to start a bus only when a display is set, so without this line the test would
  // not reach the case it is about.
  testkit::ScopedEnv display("DISPLAY", ":97");
  // Unlike in the tests above, bus_address is left alone, so the store depends on the environment
  // set here.
  CredentialStore store = default_credential_store(folder.path() / "Kiv");
  // The counter may already be above zero when the test is repeated, so the check compares against
  // this value.
  const int before = forks.load();

  EXPECT_EQ(load_credentials(store, "openai").state, CredentialState::Missing);
  EXPECT_FALSE(save_credentials(store, "groq", pairs({{"apiKey", "gsk_12345678"}})));
  EXPECT_EQ(forks.load(), before);
}

TEST(CredentialStoreTest, BrokenKeyFilesAreUnusableAndBadIdsTouchNothing) {
  TempFolder folder;
  CredentialStore store = default_credential_store(folder.path());
  // No bus is started in this test; the results rest on the key files.
  store.mode = StoreMode::NoSecureStore;
  struct Case {
    std::string bytes;
    CredentialState state;
  };
  // A header with no key after it, one without its line break, a different header and no header at
  // all make the file Unusable, which is not the same as Missing. An invalid UTF-8 byte in the key
  // does not. The last literal is split because "abc" are hex digits and would otherwise join the
  // \xff escape.
  const Case cases[] = {
      {"KIVSEAL1\n", CredentialState::Unusable},
      {"KIVSEAL1", CredentialState::Unusable},
      {"KIVSEAL2\nsk-12345678", CredentialState::Unusable},
      {"sk-12345678", CredentialState::Unusable},
      {"KIVSEAL1\n\xff"
       "abc",
       CredentialState::Found},
  };
  for (const Case& item : cases) {
    write_file(folder.path() / "keys" / "groq", item.bytes);
    LoadedCredentials loaded = load_credentials(store, "groq");
    EXPECT_EQ(loaded.state, item.state) << item.bytes;
    if (item.state == CredentialState::Unusable) {
      EXPECT_TRUE(loaded.credentials.empty());
    }
  }
  // Reads the file left by the last case: the byte 0xFF comes back as U+FFFD, which is EF BF BD in
  // UTF-8.
  EXPECT_EQ(revealed(load_credentials(store, "groq").credentials),
            (std::vector<std::pair<std::string, std::string>>{{"apiKey",
                                                               "\xEF\xBF\xBD"
                                                               "abc"}}));

  // A folder where the file should be cannot be read.
  std::filesystem::create_directories(folder.path() / "keys" / "xai");
  EXPECT_EQ(load_credentials(store, "xai").state, CredentialState::Unusable);

  // An id with capitals, an empty one, one that is too long, one that would climb out of the keys
  // folder and one with a space. Refused ids get no path, so they cannot name a file.
  for (const std::string& id :
       std::vector<std::string>{"OpenAI", "", std::string(41, 'a'), "../keys", "a b"}) {
    EXPECT_EQ(load_credentials(store, id).state, CredentialState::Missing) << id;
    EXPECT_FALSE(save_credentials(store, id, pairs({{"apiKey", "sk-12345678"}}))) << id;
    EXPECT_FALSE(key_file_path(store, id)) << id;
  }
  // Together with the refused 41 letters above, this fixes the longest id at 40.
  EXPECT_TRUE(is_storable_provider_id(std::string(40, 'a')));
}

TEST(CredentialStoreTest, StoredTextKeepsFirstPositionsAndLastValues) {
  // Without a non-empty value the text is empty, the same case in which save_credentials removes
  // the item.
  EXPECT_EQ(stored_credentials_text({}).reveal(), "");
  EXPECT_EQ(stored_credentials_text(pairs({{"apiKey", ""}, {"region", ""}})).reveal(), "");
  EXPECT_EQ(stored_credentials_text(pairs({{"apiKey", "sk-1"}, {"region", ""}})).reveal(), "sk-1");
  // A lone value under another name still needs JSON, because bare text is read back as the
  // apiKey.
  EXPECT_EQ(stored_credentials_text(pairs({{"baseUrl", "http://x"}})).reveal(),
            R"({"baseUrl":"http://x"})");
  // The second apiKey overwrites the value but keeps the first one's place ahead of region; the
  // line feed and the byte 0x01 are escaped.
  EXPECT_EQ(
      stored_credentials_text(pairs({{"apiKey", "a"}, {"region", "r1"}, {"apiKey", "b\n\x01"}}))
          .reveal(),
      R"({"apiKey":"b\n\u0001","region":"r1"})");
  // The brace must be the very first character: with two spaces before it, the whole text, spaces
  // included, becomes the apiKey.
  EXPECT_EQ(revealed(parse_stored_credentials(R"(  {"x":1})")),
            (std::vector<std::pair<std::string, std::string>>{{"apiKey", R"(  {"x":1})"}}));
  // Trailing space does no harm: this parses as an object, and as its one member is a number,
  // nothing is left.
  EXPECT_TRUE(parse_stored_credentials(R"({"x":1} )").empty());
  EXPECT_TRUE(parse_stored_credentials("").empty());
}

}  // namespace
}  // namespace kiv::speech
