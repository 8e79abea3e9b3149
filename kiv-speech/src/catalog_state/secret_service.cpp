/*
 * Finds, saves and removes a secret in the desktop keyring over D-Bus, chosen by its attributes.
 * Each of the three entry points opens a Connection, which picks a bus address, registers there
 * and negotiates a session, and then sends its requests through Connection::call. The session path
 * and optional AES key held by the Connection tie the steps together: append_secret seals with
 * that key and item_secret opens with it. Messages are built and read with libdbus iterators, so
 * the order of appends and reads has to follow the service's signatures. Failures collapse into
 * null, nullopt or false, without the reason.
 */
#include "secret_service.h"

#include "secret_transport.h"

#include <dbus/dbus.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace kiv::speech {

namespace {

constexpr const char* kService = "org.freedesktop.secrets";
constexpr const char* kServicePath = "/org/freedesktop/secrets";
constexpr const char* kServiceInterface = "org.freedesktop.Secret.Service";
constexpr const char* kCollectionInterface = "org.freedesktop.Secret.Collection";
constexpr const char* kItemInterface = "org.freedesktop.Secret.Item";
constexpr const char* kSessionInterface = "org.freedesktop.Secret.Session";
// A keyring that answers at all answers in milliseconds; a hung one must not
// hold the settings or readiness threads for D-Bus's default 25 s.
constexpr int kCallTimeoutMs = 5000;

// unique_ptr skips its deleter for null, so the result of a libdbus call can be wrapped first and
// tested afterwards.
struct MessageUnref {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, MessageUnref>;

// libdbus wants an initialised DBusError and may attach an allocated message to it, which
// dbus_error_free releases. Copying is off because two guards would free the same message.
class ErrorGuard {
 public:
  ErrorGuard() { dbus_error_init(&m_error); }
  ~ErrorGuard() { dbus_error_free(&m_error); }
  ErrorGuard(const ErrorGuard&) = delete;
  ErrorGuard& operator=(const ErrorGuard&) = delete;
  DBusError* get() { return &m_error; }

 private:
  DBusError m_error;
};

// Names the exchange and cipher that SecretKeyExchange and SecretTransportKey carry out, so the
// string and that code have to change together.
constexpr const char* kEncryptedAlgorithm = "dh-ietf1024-sha256-aes128-cbc-pkcs7";

// The bytes of an "ay" at the iterator.
std::optional<std::string_view> read_bytes(DBusMessageIter* iter) {
  // The type is checked before recursing because libdbus treats reading the wrong type as a
  // programming error, and the message comes from another process. The returned view points into
  // the message and is valid only while that message is held.
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_ARRAY ||
      dbus_message_iter_get_element_type(iter) != DBUS_TYPE_BYTE)
    return std::nullopt;
  DBusMessageIter bytes;
  dbus_message_iter_recurse(iter, &bytes);
  const char* data = nullptr;
  int length = 0;
  dbus_message_iter_get_fixed_array(&bytes, &data, &length);
  // An empty array can leave data null; the view then rests on a literal with length 0.
  return std::string_view(data ? data : "", static_cast<std::size_t>(length));
}

// The append call takes the address of the element pointer, hence the local variable. It copies
// the bytes into the message, so the caller's buffer may go afterwards. An empty view gives an
// empty array, which is how a plain session sends its parameters.
bool append_bytes(DBusMessageIter* iter, std::string_view bytes) {
  DBusMessageIter array;
  const char* data = bytes.data();
  return dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "y", &array) &&
         dbus_message_iter_append_fixed_array(&array, DBUS_TYPE_BYTE, &data,
                                              static_cast<int>(bytes.size())) &&
         dbus_message_iter_close_container(iter, &array);
}

// The session bus where the rest of the program finds it: the environment's
// address, else the user's bus socket. Nothing otherwise, rather than
// libdbus's own fallback, which forks a helper to start a bus: a fork of this
// many-threaded process can hang in the child for good, and a bus started
// that way outlives the program.
std::optional<std::string> session_bus_address() {
  // A variable that is set but empty counts as unset and falls through to the socket lookup.
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address && *address)
    return std::string(address);
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (!runtime || !*runtime) return std::nullopt;
  const std::string socket = std::string(runtime) + "/bus";
  struct stat info {};
  // The path must exist and be a socket; a missing entry or an ordinary file means there is no bus
  // to talk to.
  if (::stat(socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode)) return std::nullopt;
  // D-Bus addresses give characters such as the comma a meaning of their own, so the path is
  // escaped. With XDG_RUNTIME_DIR set to /run/user/1000 the result is
  // unix:path=/run/user/1000/bus, while a comma in the directory name would become %2c. A null
  // here means memory ran out.
  std::unique_ptr<char, decltype(&dbus_free)> escaped(dbus_address_escape_value(socket.c_str()),
                                                      &dbus_free);
  if (!escaped) return std::nullopt;
  return "unix:path=" + std::string(escaped.get());
}

// A private connection and, once opened, a session on the service: an
// encrypted one, as libsecret opens, or a plain one where the service
// offers nothing else.
class Connection {
 public:
  // Gives back a connection with a working session or null, with nothing left half open for the
  // caller to release.
  static std::unique_ptr<Connection> open(const SecretServiceBus& bus) {
    // Lookups may come from several threads, and libdbus needs its locking set up for that. The
    // flag limits the call to one per process.
    static std::once_flag threads;
    std::call_once(threads, [] { dbus_threads_init_default(); });
    std::optional<std::string> address;
    if (bus.address.empty()) {
      address = session_bus_address();
    } else {
      address = bus.address;
    }
    if (!address) return nullptr;
    ErrorGuard error;
    DBusConnection* raw = dbus_connection_open_private(address->c_str(), error.get());
    // Opening by address does not greet the bus; registering does, and has to come before other
    // messages. No Connection owns raw yet, so the failure path releases it by hand: a private
    // connection must be closed explicitly before its last reference is dropped.
    if (raw && !dbus_bus_register(raw, error.get())) {
      dbus_connection_close(raw);
      dbus_connection_unref(raw);
      raw = nullptr;
    }
    if (!raw) return nullptr;
    // A bus that goes away must not end the program.
    dbus_connection_set_exit_on_disconnect(raw, FALSE);
    // From here the destructor owns raw, so the early return after a failed open_session still
    // closes it.
    auto connection = std::unique_ptr<Connection>(new Connection(raw));
    if (!connection->open_session()) return nullptr;
    return connection;
  }

  // The session is closed first because that message needs the live connection. An empty m_session
  // means none was opened. The reply is dropped, but the call still waits for it, up to the
  // timeout.
  ~Connection() {
    if (!m_session.empty()) {
      Message close(
          dbus_message_new_method_call(kService, m_session.c_str(), kSessionInterface, "Close"));
      if (close) (void)call(close.get());
    }
    dbus_connection_close(m_connection);
    dbus_connection_unref(m_connection);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  const std::string& session() const { return m_session; }
  // None for a plain session.
  const std::optional<SecretTransportKey>& key() const { return m_key; }

  // Blocks until the reply or the timeout. libdbus turns an error reply, a timeout and a lost
  // connection alike into null, so a non-null result is a successful return. The limit holds per
  // call: a service that never answers OpenSession costs open_session up to 10 s, 5 for the
  // encrypted request and 5 for the plain one.
  Message call(DBusMessage* message) {
    ErrorGuard error;
    DBusMessage* reply = dbus_connection_send_with_reply_and_block(m_connection, message,
                                                                   kCallTimeoutMs, error.get());
    return Message(reply);
  }

 private:
  explicit Connection(DBusConnection* connection) : m_connection(connection) {}

  // The reply stays in scope across finish because peer is a view into it. Once the service has
  // answered the encrypted request, a public value that finish rejects fails the whole open and
  // plain is not tried. The session path is already stored by then, so the destructor still sends
  // Close.
  bool open_session() {
    if (auto exchange = SecretKeyExchange::start()) {
      std::string_view peer;
      Message reply = request_session(kEncryptedAlgorithm, exchange->public_value(), &peer);
      if (reply) {
        m_key = exchange->finish(peer);
        return m_key.has_value();
      }
    }
    return static_cast<bool>(request_session("plain", std::nullopt, nullptr));
  }

  // OpenSession with the algorithm and its input (a string for "plain",
  // our public value otherwise); the reply, with the session path kept.
  Message request_session(const char* algorithm, std::optional<std::string_view> public_value,
                          std::string_view* peer) {
    Message message(
        dbus_message_new_method_call(kService, kServicePath, kServiceInterface, "OpenSession"));
    if (!message) return nullptr;
    DBusMessageIter args;
    dbus_message_iter_init_append(message.get(), &args);
    const char* empty = "";
    DBusMessageIter variant;
    bool built = dbus_message_iter_append_basic(&args, DBUS_TYPE_STRING, &algorithm);
    // The variant's declared signature must match what goes into it: ay for the public value, s
    // for the empty string. Both branches leave the variant open, and the shared close below
    // completes it.
    if (public_value)
      built = built && dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, "ay", &variant) &&
              append_bytes(&variant, *public_value);
    else
      built = built && dbus_message_iter_open_container(&args, DBUS_TYPE_VARIANT, "s", &variant) &&
              dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &empty);
    if (!built || !dbus_message_iter_close_container(&args, &variant)) return nullptr;
    Message reply = call(message.get());
    if (!reply) return nullptr;
    DBusMessageIter out;
    if (!dbus_message_iter_init(reply.get(), &out)) return nullptr;
    // The reply carries a variant with the service's output, then the session path. A plain
    // request passes a null peer, and the variant is stepped over unread.
    if (peer) {
      if (dbus_message_iter_get_arg_type(&out) != DBUS_TYPE_VARIANT) return nullptr;
      DBusMessageIter output;
      dbus_message_iter_recurse(&out, &output);
      auto bytes = read_bytes(&output);
      if (!bytes) return nullptr;
      *peer = *bytes;  // lives as long as the reply
    }
    if (!dbus_message_iter_next(&out) ||
        dbus_message_iter_get_arg_type(&out) != DBUS_TYPE_OBJECT_PATH)
      return nullptr;
    const char* path = nullptr;
    dbus_message_iter_get_basic(&out, &path);
    // Stored only after the whole reply has been checked, because a non-empty m_session is what
    // makes the destructor send Close.
    m_session = path;
    return reply;
  }

  DBusConnection* m_connection;
  std::string m_session{};
  std::optional<SecretTransportKey> m_key{};
};

// Writes an a{ss}, both as the argument of SearchItems and inside the Attributes variant of a new
// item, so an item is stored and searched with the same encoding. An empty list gives an empty
// dictionary.
bool append_attributes(DBusMessageIter* iter, const SecretAttributes& attributes) {
  DBusMessageIter dict;
  if (!dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "{ss}", &dict)) return false;
  for (const auto& [name, value] : attributes) {
    DBusMessageIter entry;
    const char* key = name.c_str();
    const char* text = value.c_str();
    // Dict entries take a null signature, as libdbus knows it from the enclosing array. The entry
    // must be closed before the next one is opened.
    if (!dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) ||
        !dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key) ||
        !dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &text) ||
        !dbus_message_iter_close_container(&dict, &entry))
      return false;
  }
  return dbus_message_iter_close_container(iter, &dict);
}

// Copies the paths, so they outlive the reply. Something other than an array gives an empty list,
// the same as an array without elements.
std::vector<std::string> read_paths(DBusMessageIter* iter) {
  std::vector<std::string> paths;
  if (dbus_message_iter_get_arg_type(iter) != DBUS_TYPE_ARRAY) return paths;
  DBusMessageIter array;
  dbus_message_iter_recurse(iter, &array);
  // Past the last element the type reads as invalid, which ends the loop.
  while (dbus_message_iter_get_arg_type(&array) == DBUS_TYPE_OBJECT_PATH) {
    const char* path = nullptr;
    dbus_message_iter_get_basic(&array, &path);
    paths.emplace_back(path);
    dbus_message_iter_next(&array);
  }
  return paths;
}

// The two lists of a SearchItems reply, in the order the service sends them.
struct Matches {
  std::vector<std::string> unlocked;
  std::vector<std::string> locked;
};

// nullopt means the search itself failed, while a Matches with two empty lists means it worked and
// found nothing.
std::optional<Matches> search_items(Connection& connection, const SecretAttributes& attributes) {
  Message message(
      dbus_message_new_method_call(kService, kServicePath, kServiceInterface, "SearchItems"));
  if (!message) return std::nullopt;
  DBusMessageIter args;
  dbus_message_iter_init_append(message.get(), &args);
  if (!append_attributes(&args, attributes)) return std::nullopt;
  Message reply = connection.call(message.get());
  if (!reply) return std::nullopt;
  DBusMessageIter out;
  if (!dbus_message_iter_init(reply.get(), &out)) return std::nullopt;
  Matches matches;
  matches.unlocked = read_paths(&out);
  // Moves on to the locked list; a reply with a single argument is rejected here.
  if (!dbus_message_iter_next(&out)) return std::nullopt;
  matches.locked = read_paths(&out);
  return matches;
}

// Resolves the alias to the object path on which secret_service_store calls CreateItem.
std::optional<std::string> default_collection(Connection& connection) {
  Message message(
      dbus_message_new_method_call(kService, kServicePath, kServiceInterface, "ReadAlias"));
  if (!message) return std::nullopt;
  const char* alias = "default";
  if (!dbus_message_append_args(message.get(), DBUS_TYPE_STRING, &alias, DBUS_TYPE_INVALID))
    return std::nullopt;
  Message reply = connection.call(message.get());
  if (!reply) return std::nullopt;
  DBusMessageIter out;
  if (!dbus_message_iter_init(reply.get(), &out) ||
      dbus_message_iter_get_arg_type(&out) != DBUS_TYPE_OBJECT_PATH)
    return std::nullopt;
  const char* path = nullptr;
  dbus_message_iter_get_basic(&out, &path);
  // D-Bus has no null object path, so the service answers "/" when no collection carries the
  // alias.
  if (std::strcmp(path, "/") == 0) return std::nullopt;
  return std::string(path);
}

// The (session, parameters, value, content type) struct of a secret,
// sealed when the session is encrypted.
bool append_secret(DBusMessageIter* iter, const Connection& connection,
                   const SecretString& secret) {
  std::string parameters;
  std::string value;
  // Sealing comes before the struct is opened, so a failed seal leaves the message untouched. In a
  // plain session parameters stays empty and the secret's own bytes are sent below.
  if (connection.key()) {
    auto sealed = connection.key()->seal(secret.reveal());
    if (!sealed) return false;
    parameters = std::move(sealed->iv);
    value = std::move(sealed->ciphertext);
  }
  DBusMessageIter fields;
  // The pointer stays valid because session() returns a reference to the member, not a temporary
  // string.
  const char* session_path = connection.session().c_str();
  const char* content_type = "text/plain";
  return dbus_message_iter_open_container(iter, DBUS_TYPE_STRUCT, nullptr, &fields) &&
         dbus_message_iter_append_basic(&fields, DBUS_TYPE_OBJECT_PATH, &session_path) &&
         append_bytes(&fields, parameters) &&
         append_bytes(&fields, connection.key() ? std::string_view(value) : secret.reveal()) &&
         dbus_message_iter_append_basic(&fields, DBUS_TYPE_STRING, &content_type) &&
         dbus_message_iter_close_container(iter, &fields);
}

// Builds the a{sv} of CreateItem with two entries, the label as a string and the attributes as a
// nested a{ss}. The attributes are what search_items later matches on.
bool append_item_properties(DBusMessageIter* iter, const std::string& label,
                            const SecretAttributes& attributes) {
  DBusMessageIter dict;
  if (!dbus_message_iter_open_container(iter, DBUS_TYPE_ARRAY, "{sv}", &dict)) return false;
  DBusMessageIter entry;
  DBusMessageIter variant;
  const char* label_key = "org.freedesktop.Secret.Item.Label";
  const char* label_text = label.c_str();
  if (!dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) ||
      !dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &label_key) ||
      !dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "s", &variant) ||
      !dbus_message_iter_append_basic(&variant, DBUS_TYPE_STRING, &label_text) ||
      !dbus_message_iter_close_container(&entry, &variant) ||
      !dbus_message_iter_close_container(&dict, &entry))
    return false;
  // entry and variant can be reused because both containers of the label were closed above.
  const char* attributes_key = "org.freedesktop.Secret.Item.Attributes";
  if (!dbus_message_iter_open_container(&dict, DBUS_TYPE_DICT_ENTRY, nullptr, &entry) ||
      !dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &attributes_key) ||
      !dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, "a{ss}", &variant) ||
      !append_attributes(&variant, attributes) ||
      !dbus_message_iter_close_container(&entry, &variant) ||
      !dbus_message_iter_close_container(&dict, &entry))
    return false;
  return dbus_message_iter_close_container(iter, &dict);
}

// Passes the session path so that the service encodes the secret for this session; the key used
// below belongs to that same session. The reply is a struct of session, parameters, value and
// content type, of which the last is not read.
std::optional<SecretString> item_secret(Connection& connection, const std::string& item) {
  Message message(
      dbus_message_new_method_call(kService, item.c_str(), kItemInterface, "GetSecret"));
  if (!message) return std::nullopt;
  const char* session = connection.session().c_str();
  if (!dbus_message_append_args(message.get(), DBUS_TYPE_OBJECT_PATH, &session, DBUS_TYPE_INVALID))
    return std::nullopt;
  Message reply = connection.call(message.get());
  if (!reply) return std::nullopt;
  DBusMessageIter out;
  DBusMessageIter fields;
  if (!dbus_message_iter_init(reply.get(), &out) ||
      dbus_message_iter_get_arg_type(&out) != DBUS_TYPE_STRUCT)
    return std::nullopt;
  dbus_message_iter_recurse(&out, &fields);
  if (!dbus_message_iter_next(&fields)) return std::nullopt;  // past the session
  auto parameters = read_bytes(&fields);
  if (!parameters || !dbus_message_iter_next(&fields)) return std::nullopt;
  auto value = read_bytes(&fields);
  if (!value) return std::nullopt;
  // Both views point into reply, which is destroyed only after the return value has been built.
  if (connection.key()) return connection.key()->open(*parameters, *value);
  return SecretString(*value);
}

}  // namespace

std::optional<SecretString> secret_service_lookup(const SecretServiceBus& bus,
                                                  const SecretAttributes& attributes) {
  auto connection = Connection::open(bus);
  if (!connection) return std::nullopt;
  auto matches = search_items(*connection, attributes);
  // A locked match counts too: one unlocked and one locked item give nothing, since it is unclear
  // which one is meant.
  if (!matches || matches->unlocked.size() != 1 || !matches->locked.empty()) return std::nullopt;
  return item_secret(*connection, matches->unlocked.front());
}

bool secret_service_store(const SecretServiceBus& bus, const SecretAttributes& attributes,
                          const std::string& label, const SecretString& secret) {
  auto connection = Connection::open(bus);
  if (!connection) return false;
  auto collection = default_collection(*connection);
  if (!collection) return false;
  Message message(dbus_message_new_method_call(kService, collection->c_str(), kCollectionInterface,
                                               "CreateItem"));
  if (!message) return false;
  DBusMessageIter args;
  dbus_message_iter_init_append(message.get(), &args);
  // libdbus reads a BOOLEAN through a dbus_bool_t, which is wider than a C++ bool, so the type
  // matters here.
  dbus_bool_t replace = TRUE;
  // The order is fixed by CreateItem: properties, secret, replace flag.
  if (!append_item_properties(&args, label, attributes) ||
      !append_secret(&args, *connection, secret) ||
      !dbus_message_iter_append_basic(&args, DBUS_TYPE_BOOLEAN, &replace))
    return false;
  Message reply = connection->call(message.get());
  if (!reply) return false;
  // Both strings belong to reply and are compared below while it is still held.
  const char* item = nullptr;
  const char* prompt = nullptr;
  ErrorGuard error;
  if (!dbus_message_get_args(reply.get(), error.get(), DBUS_TYPE_OBJECT_PATH, &item,
                             DBUS_TYPE_OBJECT_PATH, &prompt, DBUS_TYPE_INVALID))
    return false;
  // A prompt means the collection is locked and the item was not made; the
  // settings report the failure instead of raising a dialog from a worker thread.
  return std::strcmp(item, "/") != 0 && std::strcmp(prompt, "/") == 0;
}

void secret_service_delete(const SecretServiceBus& bus, const SecretAttributes& attributes) {
  auto connection = Connection::open(bus);
  if (!connection) return;
  auto matches = search_items(*connection, attributes);
  if (!matches) return;
  // Locked matches are left alone. A call that fails does not stop the loop, so the remaining
  // items are still tried.
  for (const std::string& item : matches->unlocked) {
    Message message(dbus_message_new_method_call(kService, item.c_str(), kItemInterface, "Delete"));
    if (message) (void)connection->call(message.get());
  }
}

}  // namespace kiv::speech
