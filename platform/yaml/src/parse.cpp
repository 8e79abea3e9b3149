/*
 * Pulls libyaml events one at a time and feeds them to a builder that keeps a stack of the
 * collections still open. A finished node goes to the collection on top of the stack, or becomes a
 * document when the stack is empty. Anchored nodes are also stored, so that a later alias can be
 * replaced by a copy. The first error ends the read and no partial result is returned.
 */
#include "yaml/parse.h"

#include <yaml.h>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>

#include "yaml/resolve.h"

namespace kiv::yaml {
namespace {

std::string position(const yaml_mark_t& mark) {
  return "line " + std::to_string(mark.line + 1) + ", column " + std::to_string(mark.column + 1) +
         ": ";
}

// A key of a hash set that is equal for nodes that are equal as values (see
// Node's ==), so duplicate keys are found by hashing, never by comparing each
// new key with all before it. Children are length-prefixed so that no two
// different trees share a text.
std::string node_identity(const Node& node) {
  std::string identity = node.tag + '\0';
  if (node.is_scalar()) {
    // The type is taken without a foreign tag, which the prefix already holds: `!x 0x1F` and `!x
    // 31` both end in "i31" and clash. The letter keeps types apart, as with "i1000" for 1000 and
    // "f1000" for 1e3.
    switch (untagged_type(node)) {
      case ValueType::null:
        return identity + 'n';
      case ValueType::boolean:
        return identity + (boolean_value(node.text) ? "bt" : "bf");
      case ValueType::integer:
        return identity + 'i' + number_text(node.text);
      case ValueType::floating:
        return identity + 'f' + number_text(node.text);
      default:
        return identity + 's' + node.text;
    }
  }
  // In the key [a, b] the child a has the identity NUL, "s", "a", which is 3 bytes long, so it is
  // added as "3:" and those bytes.
  auto add = [&identity](const Node& child) {
    std::string part = node_identity(child);
    identity += std::to_string(part.size()) + ':' + part;
  };
  identity += node.is_sequence() ? 'q' : 'm';
  for (const Node& item : node.items) add(item);
  // Entries are added in document order, so {a: 1, b: 2} and {b: 2, a: 1} count as different keys.
  for (const MapEntry& entry : node.entries) {
    add(entry.key);
    add(entry.value);
  }
  return identity;
}

std::string describe_key(const Node& key) {
  if (!key.is_scalar()) return key.is_mapping() ? "(a mapping)" : "(a list)";
  return "\"" + key.text + "\"";
}

// A collection whose end has not been read yet. The anchor and start mark wait here because the
// node can only be registered, or reported as a duplicate key, once it is complete.
struct Frame {
  Node node;
  std::string anchor;
  yaml_mark_t start{};
  // Set between a key and its value; its presence is what tells a mapping's next node to be the
  // value.
  std::optional<Node> pending_key;
  std::unordered_set<std::string> keys;  // node_identity of each key
};

class Builder {
 public:
  Result<void> on_event(const yaml_event_t& event) {
    switch (event.type) {
      case YAML_DOCUMENT_START_EVENT:
        // An anchor can be used only within its own document.
        anchors_.clear();
        return {};
      case YAML_SCALAR_EVENT: {
        Node node;
        const auto& s = event.data.scalar;
        // The length is passed because a double-quoted scalar may contain NUL characters.
        node.text.assign(reinterpret_cast<const char*>(s.value), s.length);
        if (s.tag) node.tag = reinterpret_cast<const char*>(s.tag);
        node.style = style_of(s.style);
        return finish(std::move(node), text_of(s.anchor), event.start_mark);
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT: {
        // The size is taken before the push, so the 128th open collection is accepted and the
        // 129th refused.
        if (static_cast<int>(stack_.size()) >= kMaxDepth)
          return fail(ErrorKind::parse, position(event.start_mark) + "nesting deeper than " +
                                            std::to_string(kMaxDepth) + " levels");
        bool sequence = event.type == YAML_SEQUENCE_START_EVENT;
        Frame frame;
        frame.node = sequence ? Node::sequence() : Node::mapping();
        const yaml_char_t* tag =
            sequence ? event.data.sequence_start.tag : event.data.mapping_start.tag;
        const yaml_char_t* anchor =
            sequence ? event.data.sequence_start.anchor : event.data.mapping_start.anchor;
        if (tag) frame.node.tag = reinterpret_cast<const char*>(tag);
        frame.anchor = text_of(anchor);
        frame.start = event.start_mark;
        stack_.push_back(std::move(frame));
        return {};
      }
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT: {
        // libyaml pairs each end with a start, so the stack is not empty here. The pop must
        // precede finish, which takes the top frame as the parent.
        Frame frame = std::move(stack_.back());
        stack_.pop_back();
        return finish(std::move(frame.node), std::move(frame.anchor), frame.start);
      }
      case YAML_ALIAS_EVENT: {
        std::string name = text_of(event.data.alias.anchor);
        // A collection is registered at its end, so an alias to it from inside, as in `&a [*a]`,
        // is unknown unless an earlier node had that anchor.
        auto found = anchors_.find(name);
        if (found == anchors_.end())
          return fail(ErrorKind::parse, position(event.start_mark) + "unknown alias *" + name);
        // Added before the copy is made, so an excessive one is never built. An anchored [1, 2, 3]
        // costs 4 per alias: 25,000 aliases just fit.
        copied_ += found->second.second;
        if (copied_ > kMaxAliasNodes)
          return fail(ErrorKind::parse,
                      position(event.start_mark) + "aliases expand to too many nodes");
        return finish(Node(found->second.first), {}, event.start_mark);
      }
      default:
        return {};
    }
  }

  std::vector<Node> take_documents() { return std::move(documents_); }

 private:
  static std::string text_of(const yaml_char_t* text) {
    return text ? reinterpret_cast<const char*>(text) : "";
  }

  static ScalarStyle style_of(yaml_scalar_style_t style) {
    switch (style) {
      case YAML_SINGLE_QUOTED_SCALAR_STYLE:
        return ScalarStyle::single_quoted;
      case YAML_DOUBLE_QUOTED_SCALAR_STYLE:
        return ScalarStyle::double_quoted;
      case YAML_LITERAL_SCALAR_STYLE:
        return ScalarStyle::literal;
      case YAML_FOLDED_SCALAR_STYLE:
        return ScalarStyle::folded;
      default:
        return ScalarStyle::plain;
    }
  }

  // Counts the node itself and both sides of each entry, so {a: 1} is 3. Aliases inside are
  // already copies and count in full, which makes nested growth visible.
  static std::size_t count_nodes(const Node& node) {
    std::size_t count = 1;
    for (const Node& item : node.items) count += count_nodes(item);
    for (const MapEntry& entry : node.entries)
      count += count_nodes(entry.key) + count_nodes(entry.value);
    return count;
  }

  // Hands a complete node to its parent (or ends the document).
  Result<void> finish(Node node, std::string anchor, const yaml_mark_t& mark) {
    // Must come before the node is moved away. A repeated anchor replaces the earlier one for the
    // aliases that follow.
    if (!anchor.empty()) anchors_[anchor] = {node, count_nodes(node)};
    if (stack_.empty()) {
      documents_.push_back(std::move(node));
      return {};
    }
    Frame& parent = stack_.back();
    if (parent.node.is_sequence()) {
      parent.node.items.push_back(std::move(node));
      return {};
    }
    if (!parent.pending_key) {
      // Checked before the value is read, so the error points at the second key.
      KIV_TRY(check_new_key(parent, node, mark));
      parent.pending_key = std::move(node);
      return {};
    }
    parent.node.entries.push_back(MapEntry{std::move(*parent.pending_key), std::move(node)});
    // Moving out of an optional leaves it engaged; without the reset the next key would be taken
    // for a value.
    parent.pending_key.reset();
    return {};
  }

  static Result<void> check_new_key(Frame& parent, const Node& key, const yaml_mark_t& mark) {
    if (!parent.keys.insert(node_identity(key)).second)
      return fail(ErrorKind::parse, position(mark) + "duplicate key " + describe_key(key));
    return {};
  }

  std::vector<Frame> stack_;
  std::vector<Node> documents_;
  std::map<std::string, std::pair<Node, std::size_t>> anchors_;
  // Not cleared between documents: the limit covers the whole stream.
  std::size_t copied_ = 0;
};

// yaml_parser_delete frees what the parser holds but not the struct, which came from new.
struct ParserDeleter {
  void operator()(yaml_parser_t* parser) const {
    yaml_parser_delete(parser);
    delete parser;
  }
};

// Frees the event's buffers on every way out of a loop pass; the builder has copied what it keeps
// by then.
struct EventGuard {
  yaml_event_t event{};
  ~EventGuard() { yaml_event_delete(&event); }
};

}  // namespace

Result<std::vector<Node>> parse_documents(std::string_view text) {
  std::unique_ptr<yaml_parser_t, ParserDeleter> parser(new yaml_parser_t{});
  if (!yaml_parser_initialize(parser.get())) return fail(ErrorKind::internal, "out of memory");
  yaml_parser_set_encoding(parser.get(), YAML_UTF8_ENCODING);
  // libyaml reads from this buffer without copying it, so `text` must stay valid while parsing
  // runs.
  yaml_parser_set_input_string(parser.get(), reinterpret_cast<const unsigned char*>(text.data()),
                               text.size());
  Builder builder;
  for (;;) {
    EventGuard guard;
    if (!yaml_parser_parse(parser.get(), &guard.event)) {
      // The problem text can be null, for instance when memory runs out, hence the fallback.
      const yaml_parser_t& p = *parser;
      std::string problem = p.problem ? p.problem : "unreadable YAML";
      if (p.context) problem += std::string(" ") + p.context;
      return fail(ErrorKind::parse, position(p.problem_mark) + problem);
    }
    // Past the end of the stream the parser keeps reporting success with empty events, so the loop
    // has to stop here.
    if (guard.event.type == YAML_STREAM_END_EVENT) break;
    KIV_TRY(builder.on_event(guard.event));
  }
  return builder.take_documents();
}

}  // namespace kiv::yaml
