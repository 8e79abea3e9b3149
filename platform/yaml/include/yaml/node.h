#pragma once
// A YAML value tree that remembers how each scalar was written (its style and
// tag), so that readers can tell a quoted "12" from the number 12 and writers
// can put unknown values back the way they were read.

#include <cstdint>
#include <string>
#include <vector>

namespace kiv::yaml {

enum class NodeKind : std::uint8_t { scalar, sequence, mapping };

// `any` marks a text built in code: it is a string, and the writer picks the
// style. The other styles are what the parser saw.
enum class ScalarStyle : std::uint8_t { any, plain, single_quoted, double_quoted, literal, folded };

struct MapEntry;

struct Node {
  NodeKind kind = NodeKind::scalar;
  // The tag in full as the parser resolved it ("tag:yaml.org,2002:str",
  // "!local", or "!" for the non-specific tag); empty when there is none.
  std::string tag;
  std::string text;  // scalars only
  ScalarStyle style = ScalarStyle::plain;
  std::vector<Node> items;        // sequences only
  std::vector<MapEntry> entries;  // mappings only, in document order

  static Node plain(std::string text);   // a plain scalar: resolves like the parser would
  static Node string(std::string text);  // always a string, whatever it looks like
  static Node boolean(bool value);
  static Node null();
  // Empty collections. Overloads rather than default arguments: a default
  // `{}` here would need MapEntry complete, which it is only further down.
  static Node sequence();
  static Node mapping();
  static Node sequence(std::vector<Node> items);
  static Node mapping(std::vector<MapEntry> entries);

  bool is_scalar() const { return kind == NodeKind::scalar; }
  bool is_sequence() const { return kind == NodeKind::sequence; }
  bool is_mapping() const { return kind == NodeKind::mapping; }
};

struct MapEntry {
  Node key;
  Node value;
};

// Two nodes are equal when they hold the same YAML value: the same kind and
// tag, equal children, and scalars that resolve to the same typed value. How
// a scalar was quoted matters only through what it resolves to, so 'a' and
// "a" are equal while '12' and 12 are not. Mapping entries compare in order.
bool operator==(const Node& a, const Node& b);

}  // namespace kiv::yaml
