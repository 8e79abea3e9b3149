#pragma once
// Builds a Json value from the parser's events. nlohmann's own builder looks
// every key up with a linear scan of the object so far (ordered_json keeps
// members in a vector), which makes a large object quadratic; this one hashes
// the keys of large objects. It also bounds the nesting, so no later copy,
// dump or destructor can run out of stack, and notes where a key was repeated.

#include <cstddef>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "json/json.h"

namespace kiv::json::detail {

class JsonBuilder final : public nlohmann::json_sax<Json> {
 public:
  bool null() override { return put(Json(nullptr)); }
  bool boolean(bool value) override { return put(Json(value)); }
  bool number_integer(number_integer_t value) override { return put(Json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return put(Json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return put(Json(value)); }
  bool string(string_t& value) override { return put(Json(std::move(value))); }
  bool binary(binary_t& value) override { return put(Json::binary(std::move(value))); }
  bool start_object(std::size_t) override { return open(Json::object()); }
  bool start_array(std::size_t) override { return open(Json::array()); }
  bool end_object() override { return close(); }
  bool end_array() override { return close(); }
  bool key(string_t& value) override {
    m_stack.back().key = std::move(value);
    return true;
  }
  bool parse_error(std::size_t position, const std::string&,
                   const nlohmann::detail::exception& error) override {
    m_error_position = position;
    m_error_reason = error.what();
    return false;
  }

  Json take_value() { return std::move(m_root); }
  std::vector<RepeatedKey> take_repeated_keys() { return std::move(m_repeated); }
  bool too_deep() const { return m_too_deep; }
  // Set after parse_error: the bytes read and nlohmann's description.
  std::size_t error_position() const { return m_error_position; }
  const std::string& error_reason() const { return m_error_reason; }

 private:
  struct Frame {
    Json* container = nullptr;
    std::string key;  // the member being read, objects only
    // Key → member index, built once the object is too large to scan.
    std::unordered_map<std::string, std::size_t> index;
  };

  Json* place(Json&& value);
  bool put(Json&& value) { return place(std::move(value)) != nullptr; }
  bool open(Json&& container);
  bool close() {
    m_stack.pop_back();
    return true;
  }
  std::optional<std::size_t> member_index(Frame& frame);
  void note_repeat();

  Json m_root;
  std::vector<Frame> m_stack;
  std::vector<RepeatedKey> m_repeated;
  bool m_too_deep = false;
  std::size_t m_error_position = 0;
  std::string m_error_reason;
};

}  // namespace kiv::json::detail
