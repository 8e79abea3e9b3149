/*
 * Keeps secret text from lingering in memory: buffers are zeroed before they are freed, and the
 * part a shorter value no longer uses is zeroed too. The free functions do this for ordinary
 * std::string objects, while SecretString owns a buffer of its own with a size and a capacity. Its
 * constructors and copy assignment go through assign(), which clears and appends; growth goes
 * through reserve(), which wipes the old buffer after copying.
 */
#include "base/secret_string.h"

#include <string.h>  // explicit_bzero
#include <algorithm>
#include <cstring>
#include <ostream>

namespace kiv {

// explicit_bzero is used because a compiler may drop a plain memset on memory that is about to be
// freed.
void wipe_memory(void* data, std::size_t size) {
  if (data && size) explicit_bzero(data, size);
}

void wipe_string(std::string& text) {
  // Zero the whole allocation, not only the used part: earlier, longer
  // contents may still sit beyond size().
  text.resize(text.capacity());
  wipe_memory(text.data(), text.size());
  text.clear();
}

// Replaces `count` bytes at `pos`, which must lie within the text, without leaving old bytes
// behind.
void splice_wiping(std::string& text, std::size_t pos, std::size_t count, std::string_view with) {
  std::size_t old_size = text.size();
  std::size_t new_size = old_size - count + with.size();
  // Growing by hand: std::string would free its old buffer without zeroing it. The new text is
  // built apart, the old one wiped, then the two are swapped.
  if (new_size > text.capacity()) {
    std::string grown;
    grown.reserve(std::max(new_size, 2 * text.capacity()));
    grown.append(text, 0, pos);
    grown.append(with);
    grown.append(text, pos + count);
    wipe_string(text);
    text.swap(grown);
    return;
  }
  // Within the capacity the replacement happens in place.
  text.replace(pos, count, with);
  // Turning "abcdef" into "aXef" shrinks 6 bytes to 4, so the two bytes from offset 4 are zeroed.
  if (new_size < old_size) wipe_memory(text.data() + new_size, old_size - new_size);
}

void assign_wiping(std::string& text, std::string_view with) {
  std::size_t old_size = text.size();
  if (with.size() > text.capacity()) {
    // The old text is not needed for the new one, so it is wiped before the larger buffer replaces
    // it.
    wipe_string(text);
    std::string(with).swap(text);
    return;
  }
  text.assign(with);
  if (with.size() < old_size) wipe_memory(text.data() + with.size(), old_size - with.size());
}

SecretString::SecretString(std::string_view text) {
  assign(text);
}

// Copies the text, then wipes the caller's string, which is left empty.
SecretString::SecretString(std::string&& text) {
  assign(text);
  wipe_string(text);
}

SecretString::SecretString(const SecretString& other) {
  assign(other.reveal());
}

SecretString::SecretString(SecretString&& other) noexcept
    : m_data(std::move(other.m_data)), m_size(other.m_size), m_capacity(other.m_capacity) {
  // The moved-from object has lost its buffer; zero size and capacity keep it a valid empty string
  // that can be assigned again.
  other.m_size = 0;
  other.m_capacity = 0;
}

SecretString& SecretString::operator=(const SecretString& other) {
  // assign() clears the buffer first, so assigning an object to itself would erase the very text
  // it is about to copy.
  if (this != &other) assign(other.reveal());
  return *this;
}

SecretString& SecretString::operator=(SecretString&& other) noexcept {
  if (this == &other) return *this;
  wipe_and_release();
  m_data = std::move(other.m_data);
  m_size = other.m_size;
  m_capacity = other.m_capacity;
  other.m_size = 0;
  other.m_capacity = 0;
  return *this;
}

SecretString::~SecretString() {
  wipe_and_release();
}

void SecretString::wipe_and_release() {
  wipe_memory(m_data.get(), m_capacity);
  m_data.reset();
  m_size = 0;
  m_capacity = 0;
}

void SecretString::reserve(std::size_t capacity) {
  if (capacity <= m_capacity) return;
  auto grown = std::make_unique<char[]>(capacity);
  if (m_size) std::memcpy(grown.get(), m_data.get(), m_size);
  // Saved because wipe_and_release() sets m_size to 0. The copy above has to happen before that
  // call for the same reason.
  const std::size_t size = m_size;
  wipe_and_release();
  m_data = std::move(grown);
  m_size = size;
  m_capacity = capacity;
}

void SecretString::assign(std::string_view text) {
  clear();
  append(text);
}

void SecretString::append(std::string_view text) {
  if (text.empty()) return;
  const std::size_t needed = m_size + text.size();
  // At least doubles, so repeated appends copy seldom: 10 bytes in a capacity of 10 plus 3 more
  // reserve 20, not 13.
  if (needed > m_capacity) reserve(std::max(needed, m_capacity * 2));
  std::memcpy(m_data.get() + m_size, text.data(), text.size());
  m_size = needed;
}

// Wipes the whole capacity but keeps the buffer for reuse.
void SecretString::clear() {
  wipe_memory(m_data.get(), m_capacity);
  m_size = 0;
}

// Collects all differences instead of stopping at the first, so for equal lengths the time taken
// does not tell where the texts differ.
bool SecretString::equals(const SecretString& other) const {
  if (m_size != other.m_size) return false;
  unsigned char difference = 0;
  for (std::size_t i = 0; i < m_size; ++i)
    difference |= static_cast<unsigned char>(m_data[i] ^ other.m_data[i]);
  return difference == 0;
}

// Lets GoogleTest failure messages show the length and not the content.
void PrintTo(const SecretString& secret, std::ostream* out) {
  *out << "SecretString(" << secret.size() << " bytes)";
}

}  // namespace kiv
