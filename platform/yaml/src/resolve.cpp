/*
 * Decides what value a YAML scalar stands for and when two nodes are equal. Untagged plain text is
 * tried as null, boolean, integer and then float, and falls back to string; value_type puts a
 * node's tag ahead of that, while untagged_type looks past a tag that does not resolve. Scalar
 * equality builds on untagged_type and compares parsed values, so 0x10 equals 16. The parsers
 * return nullopt for text they reject, which gives the next type its turn.
 */
#include "yaml/resolve.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <optional>
#include <system_error>

namespace kiv::yaml {
namespace {

bool is_null_text(std::string_view s) {
  return s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL";
}

bool is_bool_text(std::string_view s) {
  return s == "true" || s == "True" || s == "TRUE" || s == "false" || s == "False" || s == "FALSE";
}

bool all_digits(std::string_view s, int base) {
  if (s.empty()) return false;
  for (char c : s) {
    int v = c >= '0' && c <= '9'   ? c - '0'
            : c >= 'a' && c <= 'f' ? c - 'a' + 10
            : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                   : 99;
    // 99 is above each base in use, so a character that is no hex digit fails the same test as a
    // digit too large for the base, such as '8' in base 8.
    if (v >= base) return false;
  }
  return true;
}

// Leading zeros followed by more digits: a string in YAML 1.2, an octal
// number to YAML 1.1 readers.
bool leading_zero_digits(std::string_view s) {
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) s.remove_prefix(1);
  return s.size() > 1 && s[0] == '0' && all_digits(s.substr(1), 10);
}

struct Integer {
  bool negative = false;
  std::uint64_t magnitude = 0;
};

std::optional<Integer> parse_integer(std::string_view s) {
  Integer out;
  if (!s.empty() && (s[0] == '+' || s[0] == '-')) {
    out.negative = s[0] == '-';
    s.remove_prefix(1);
  }
  int base = 10;
  // The sign is gone by now, so "-0x10" gets here as "0x10". A bare "0x" is too short for a prefix
  // and then fails as decimal because of the 'x'.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'o' || s[1] == 'b')) {
    base = s[1] == 'x' ? 16 : s[1] == 'o' ? 8 : 2;
    s.remove_prefix(2);
  } else if (leading_zero_digits(s)) {
    return std::nullopt;
  }
  if (!all_digits(s, base)) return std::nullopt;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out.magnitude, base);
  // A number too big for 64 bits ends here as nullopt, and plain_scalar_type then tries it as a
  // float.
  if (ec != std::errc() || end != s.data() + s.size()) return std::nullopt;
  // Negative values must fit a signed 64-bit integer.
  if (out.negative && out.magnitude > (std::uint64_t{1} << 63)) return std::nullopt;
  return out;
}

bool is_special_float(std::string_view s) {
  std::string_view u = s;
  if (!u.empty() && (u[0] == '+' || u[0] == '-')) u.remove_prefix(1);
  if (u == ".inf" || u == ".Inf" || u == ".INF") return true;
  // Tested on s, sign included, so "-.nan" is a string although "-.inf" is a number.
  return s == ".nan" || s == ".NaN" || s == ".NAN";
}

// [-+]? ( \. [0-9]+ | [0-9]+ ( \. [0-9]* )? ) ( [eE] [-+]? [0-9]+ )?
bool float_shape(std::string_view s) {
  size_t i = 0;
  auto digits = [&] {
    size_t start = i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    return i - start;
  };
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  size_t whole = digits();
  size_t fraction = 0;
  if (i < s.size() && s[i] == '.') {
    ++i;
    fraction = digits();
  }
  if (whole == 0 && fraction == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

std::optional<double> parse_float(std::string_view s) {
  if (is_special_float(s)) {
    if (s.ends_with("nan") || s.ends_with("NaN") || s.ends_with("NAN")) return std::nan("");
    return s[0] == '-' ? -INFINITY : INFINITY;
  }
  if (!float_shape(s)) return std::nullopt;
  if (s[0] == '+') s.remove_prefix(1);
  double value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // "1e400" has a valid shape but is out of range for a double, so it stays a string.
  if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

ValueType core_tagged_type(const Node& node, std::string_view name) {
  ValueType plain = node.is_scalar() ? plain_scalar_type(node.text) : ValueType::tagged;
  if (node.is_sequence()) return name == "seq" ? ValueType::sequence : ValueType::tagged;
  if (node.is_mapping()) return name == "map" ? ValueType::mapping : ValueType::tagged;
  if (name == "str") return ValueType::string;
  // A core tag holds only when the text fits it: !!int on 1.5 gives tagged. Quoting is not looked
  // at, so !!int on a quoted 12 is an integer. !!float also takes integer text.
  if (name == "null" && plain == ValueType::null) return ValueType::null;
  if (name == "bool" && plain == ValueType::boolean) return ValueType::boolean;
  if (name == "int" && plain == ValueType::integer) return ValueType::integer;
  if (name == "float" && (plain == ValueType::floating || plain == ValueType::integer))
    return ValueType::floating;
  return ValueType::tagged;
}

ValueType type_without_tag(const Node& node) {
  if (node.is_sequence()) return ValueType::sequence;
  if (node.is_mapping()) return ValueType::mapping;
  if (node.style != ScalarStyle::plain) return ValueType::string;
  return plain_scalar_type(node.text);
}

std::string float_text(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  // The largest double has 309 digits in fixed notation, and tiny values need a long run of zeros
  // after the point; 400 characters hold both.
  char buffer[400];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  if (ec != std::errc()) return {};
  return std::string(buffer, end);
}

bool same_scalar(ValueType type, std::string_view a, std::string_view b) {
  switch (type) {
    case ValueType::null:
      return true;
    case ValueType::boolean:
      return boolean_value(a) == boolean_value(b);
    case ValueType::integer: {
      // Compares values, not spelling: +1 equals 1, and -0 equals 0 in spite of the sign.
      auto x = parse_integer(a), y = parse_integer(b);
      return x && y && x->magnitude == y->magnitude &&
             (x->negative == y->negative || x->magnitude == 0);
    }
    case ValueType::floating: {
      auto x = parse_float(a), y = parse_float(b);
      // Text such as 0x10 under !!float is typed floating but parse_float rejects it, so the
      // spelling decides.
      if (!x || !y) return a == b;
      // NaN counts as equal to NaN here, or a tree holding .nan would not equal its own copy.
      return *x == *y || (std::isnan(*x) && std::isnan(*y));
    }
    default:
      return a == b;
  }
}

}  // namespace

// Order matters in lists and mappings. Style counts only through the type it leads to: a plain 1
// and a quoted '1' differ as integer and string.
bool operator==(const Node& a, const Node& b) {
  if (a.kind != b.kind || a.tag != b.tag) return false;
  if (a.is_sequence()) return a.items == b.items;
  if (a.is_mapping()) {
    if (a.entries.size() != b.entries.size()) return false;
    for (size_t i = 0; i < a.entries.size(); ++i) {
      if (!(a.entries[i].key == b.entries[i].key) || !(a.entries[i].value == b.entries[i].value))
        return false;
    }
    return true;
  }
  ValueType type = untagged_type(a);
  return type == untagged_type(b) && same_scalar(type, a.text, b.text);
}

ValueType plain_scalar_type(std::string_view text) {
  if (is_null_text(text)) return ValueType::null;
  if (is_bool_text(text)) return ValueType::boolean;
  if (parse_integer(text)) return ValueType::integer;
  // Integers are tried first because float_shape accepts "12" too. Without the leading zero test,
  // "0755" would be refused as an integer and then read as the float 755.
  if (!leading_zero_digits(text) && parse_float(text)) return ValueType::floating;
  return ValueType::string;
}

ValueType value_type(const Node& node) {
  if (node.tag.empty()) return type_without_tag(node);
  if (node.tag == "!") return node.is_scalar() ? ValueType::string : type_without_tag(node);
  std::string_view tag = node.tag;
  if (tag.starts_with(kCoreTagPrefix))
    return core_tagged_type(node, tag.substr(kCoreTagPrefix.size()));
  return ValueType::tagged;
}

ValueType untagged_type(const Node& node) {
  ValueType type = value_type(node);
  return type == ValueType::tagged ? type_without_tag(node) : type;
}

bool string_needs_quotes(std::string_view text) {
  return plain_scalar_type(text) != ValueType::string || leading_zero_digits(text);
}

bool boolean_value(std::string_view text) {
  return !text.empty() && (text[0] == 't' || text[0] == 'T');
}

// Returns an empty string when the text is no number, otherwise its decimal form: 0x1F gives 31
// and 1e3 gives 1000.
std::string number_text(std::string_view text) {
  if (auto integer = parse_integer(text)) {
    std::string digits = std::to_string(integer->magnitude);
    return integer->negative && integer->magnitude != 0 ? "-" + digits : digits;
  }
  if (leading_zero_digits(text)) return {};
  if (auto value = parse_float(text)) return float_text(*value);
  return {};
}

}  // namespace kiv::yaml
