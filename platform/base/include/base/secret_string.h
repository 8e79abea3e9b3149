#pragma once
// A text that must not outlive its use: API keys, passwords, secure fields.
//
// The bytes live in a buffer of our own (never std::string's small-string
// storage, which could not be wiped reliably) and are zeroed whenever the
// buffer is released: on destruction, reassignment, clear and growth. The text
// is reached only through reveal(), so a secret never flows into a string,
// a stream or a log by accident.

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace kiv {

class SecretString {
 public:
  SecretString() = default;
  explicit SecretString(std::string_view text);
  explicit SecretString(const char* text) : SecretString(std::string_view(text)) {}
  // Takes the text over and wipes the caller's string, so no clear copy stays behind.
  explicit SecretString(std::string&& text);
  SecretString(const SecretString& other);
  SecretString(SecretString&& other) noexcept;
  SecretString& operator=(const SecretString& other);
  SecretString& operator=(SecretString&& other) noexcept;
  ~SecretString();

  // The only way to the text. The view is valid until the next change.
  std::string_view reveal() const { return {m_data.get(), m_size}; }
  std::size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }

  void assign(std::string_view text);
  void append(std::string_view text);
  void clear();

  // Compares in time that depends on the lengths only, never on the contents.
  bool equals(const SecretString& other) const;

  // Tests print the length, never the text.
  friend void PrintTo(const SecretString& secret, std::ostream* out);

 private:
  void wipe_and_release();
  void reserve(std::size_t capacity);

  std::unique_ptr<char[]> m_data;
  std::size_t m_size = 0;
  std::size_t m_capacity = 0;
};

// Zeroes memory in a way the compiler cannot drop as a dead store.
void wipe_memory(void* data, std::size_t size);
// Zeroes a string's bytes and empties it (its capacity is kept, zeroed).
void wipe_string(std::string& text);
// Replaces text[pos, pos + count) by `with` so that no byte of the old text
// survives outside the string: growth moves into a new allocation and wipes
// the old one, shrinking zeroes the bytes freed past the new length.
void splice_wiping(std::string& text, std::size_t pos, std::size_t count, std::string_view with);
// The whole text replaced the same way.
void assign_wiping(std::string& text, std::string_view with);

// Deleted so that a secret cannot be streamed anywhere, logs included.
std::ostream& operator<<(std::ostream&, const SecretString&) = delete;

}  // namespace kiv
