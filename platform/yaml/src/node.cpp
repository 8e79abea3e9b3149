/*
 * Builds nodes in code, where the kind decides which member is filled and the scalar style decides
 * whether the text is resolved or taken as a string.
 */
#include "yaml/node.h"

#include <utility>

namespace kiv::yaml {

Node Node::plain(std::string text) {
  Node node;
  node.text = std::move(text);
  return node;
}

Node Node::string(std::string text) {
  Node node;
  node.text = std::move(text);
  // With the default plain style a text such as "12" would resolve to a number.
  node.style = ScalarStyle::any;
  return node;
}

Node Node::boolean(bool value) {
  return plain(value ? "true" : "false");
}

Node Node::null() {
  return plain("null");
}

Node Node::sequence() {
  return sequence({});
}

Node Node::mapping() {
  return mapping({});
}

Node Node::sequence(std::vector<Node> items) {
  Node node;
  node.kind = NodeKind::sequence;
  node.items = std::move(items);
  return node;
}

Node Node::mapping(std::vector<MapEntry> entries) {
  Node node;
  node.kind = NodeKind::mapping;
  node.entries = std::move(entries);
  return node;
}

}  // namespace kiv::yaml
