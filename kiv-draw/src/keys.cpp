/*
 * Routes a key event to the open text edit or to the drawing as a whole, and reports whether it
 * was used or asks the caller to close, copy or save. While editing_text is set, editing_key gets
 * each key and no tool shortcut can fire. Otherwise idle_key deals with escape, enter, erasing and
 * arrows itself, passes character chords to chord_key and plain typing to typed_key. The order of
 * its tests matters, since earlier branches claim keys before the modifier checks.
 */
#include "kiv-draw/keys.h"

#include <cctype>

#include "kiv-draw/pointer.h"
#include "kiv-draw/selection.h"
#include "kiv-draw/view.h"

namespace kiv::draw {

namespace {

// Changes the edited text box through put_item, so the open edit records it;
// an id that names no text box is stored back unchanged.
template <class Change>
void edit_text(DrawDoc& doc, Change&& change) {
  // Needs an open edit, because editing_text is dereferenced unchecked. The item is copied and
  // stored back so that the change goes through doc_put_item.
  const DrawItem* item = doc_find_item(doc, doc.editing_text->id);
  if (!item) return;
  DrawItem copy = *item;
  if (auto* text = std::get_if<Text>(&copy.shape)) change(text->text);
  doc_put_item(doc, std::move(copy));
}

// Removes the last Unicode scalar value (1 to 4 bytes).
void pop_scalar(std::string& text) {
  if (text.empty()) return;
  std::size_t n = text.size() - 1;
  while (n > 0 && (static_cast<unsigned char>(text[n]) & 0xC0) == 0x80) --n;
  text.erase(n);
}

DrawKeyOutcome editing_key(DrawDoc& doc, const DrawKeyEvent& event) {
  if (const auto* typed = std::get_if<TypedText>(&event.key)) {
    // Text typed with control held is swallowed without being inserted.
    if (!event.control) edit_text(doc, [&](std::string& text) { text += typed->text; });
    return DrawKeyOutcome::handled;
  }
  // Chords are handed back unused, so undo, duplicate and the rest do not run while text is being
  // edited.
  if (std::holds_alternative<CharacterKey>(event.key)) return DrawKeyOutcome::not_handled;
  switch (std::get<DrawNamedKey>(event.key)) {
    case DrawNamedKey::enter:
      if (event.control) {
        finish_text_edit(doc);
      } else {
        edit_text(doc, [](std::string& text) { text += '\n'; });
      }
      break;
    case DrawNamedKey::backspace:
      edit_text(doc, pop_scalar);
      break;
    case DrawNamedKey::escape:
      finish_text_edit(doc);
      break;
    // Other named keys, such as the arrows, are consumed so that they cannot act on the drawing.
    default:
      break;
  }
  return DrawKeyOutcome::handled;
}

void choose_tool(DrawDoc& doc, DrawTool tool) {
  // The edit is closed before the tool changes, so no text stays open under another tool.
  finish_text_edit(doc);
  doc.tool = tool;
  if (tool != DrawTool::select) doc.selection.clear();
  doc.revision += 1;
}

DrawKeyOutcome idle_key(DrawDoc& doc, const DrawKeyEvent& event) {
  const auto* named = std::get_if<DrawNamedKey>(&event.key);
  if (named && *named == DrawNamedKey::escape) {
    // Escape undoes one layer per press: the offer, then the running gesture, then the selection.
    // Only when none is left does it ask to close.
    if (doc.offer) {
      decline_offer(doc);
    } else if (doc.gesture) {
      DrawGesture gesture = std::move(*doc.gesture);
      // Moving out of an optional leaves it engaged, so the reset is what actually ends the
      // gesture before it is cancelled.
      doc.gesture.reset();
      cancel_gesture(doc, std::move(gesture));
    } else if (!doc.selection.empty()) {
      doc.selection.clear();
    } else {
      return DrawKeyOutcome::close;
    }
    return DrawKeyOutcome::handled;
  }
  const auto* character = std::get_if<CharacterKey>(&event.key);
  // With shift held, the character goes on to chord_key, which does not take it.
  if (character && character->character == U'c' && !event.shift) {
    return doc.items.empty() ? DrawKeyOutcome::handled : DrawKeyOutcome::copy_image;
  }
  if (named && *named == DrawNamedKey::enter) {
    if (event.control) {
      // An empty drawing has nothing to save, but the key is still consumed.
      return doc.items.empty() ? DrawKeyOutcome::handled : DrawKeyOutcome::save_to_note;
    }
    if (event.alt || event.command) return DrawKeyOutcome::not_handled;
    if (doc.selection.size() == 1) {
      const DrawItem* item = doc_find_item(doc, doc.selection[0]);
      if (item && std::holds_alternative<Text>(item->shape)) {
        start_text_edit(doc, item->id);
        return DrawKeyOutcome::handled;
      }
    }
    return DrawKeyOutcome::not_handled;
  }
  if (character) {
    if (character->character == U'v') return DrawKeyOutcome::not_handled;
    return chord_key(doc, character->character, event.shift);
  }
  const bool erase =
      named && (*named == DrawNamedKey::backspace || *named == DrawNamedKey::delete_key);
  // Keeps control combinations away from typed_key, so a tool letter typed with control does not
  // switch tools.
  if (event.control) {
    if (erase && event.shift) {
      clear_items(doc);
      return DrawKeyOutcome::handled;
    }
    return DrawKeyOutcome::not_handled;
  }
  if (event.alt || event.command) return DrawKeyOutcome::not_handled;
  if (const auto* typed = std::get_if<TypedText>(&event.key)) return typed_key(doc, typed->text);
  if (erase) {
    delete_selection(doc);
    return DrawKeyOutcome::handled;
  }
  const float step = event.shift ? 32.0f : 4.0f;
  // The typed and character cases have returned by now, so named is set.
  switch (*named) {
    case DrawNamedKey::arrow_left:
      nudge_selection(doc, -step, 0);
      return DrawKeyOutcome::handled;
    case DrawNamedKey::arrow_right:
      nudge_selection(doc, step, 0);
      return DrawKeyOutcome::handled;
    case DrawNamedKey::arrow_up:
      nudge_selection(doc, 0, -step);
      return DrawKeyOutcome::handled;
    case DrawNamedKey::arrow_down:
      nudge_selection(doc, 0, step);
      return DrawKeyOutcome::handled;
    default:
      return DrawKeyOutcome::not_handled;
  }
}

}  // namespace

DrawKeyOutcome draw_key_input(DrawDoc& doc, const DrawKeyEvent& event) {
  const DrawKeyOutcome outcome = doc.editing_text ? editing_key(doc, event) : idle_key(doc, event);
  // Any used key marks the document as changed, including those that ask the caller to close, copy
  // or save.
  if (outcome != DrawKeyOutcome::not_handled) doc.revision += 1;
  return outcome;
}

DrawKeyOutcome typed_key(DrawDoc& doc, const std::string& text) {
  // Accepts exactly one ASCII byte; longer or multi-byte input is not a shortcut.
  if (text.size() != 1 || static_cast<unsigned char>(text[0]) >= 0x80) {
    return DrawKeyOutcome::not_handled;
  }
  // Upper and lower case choose the same tool. The unsigned cast matters because tolower is
  // undefined for negative values other than EOF.
  const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  switch (c) {
    case ' ':
      doc.space_held = true;
      break;
    case '!':
      zoom_to_drawing(doc);
      break;
    case '+':
    case '=':
      zoom_by(doc, kZoomInFactor);
      break;
    case '-':
      zoom_by(doc, kZoomOutFactor);
      break;
    case '0':
      zoom_reset(doc);
      break;
    case '1':
    case '2':
    case '3':
      // '1' to '3' become 0 to 2, so this depends on the order of the InkSize enumerators. The
      // colour is left unset.
      set_style(doc, std::nullopt, static_cast<InkSize>(c - '1'));
      break;
    case '[':
      restack_selection(doc, false);
      break;
    case ']':
      restack_selection(doc, true);
      break;
    case 'v':
      choose_tool(doc, DrawTool::select);
      break;
    case 'h':
      // The hand tool is refused while annotating a picture, yet the key still counts as handled.
      if (!(doc.annotate_mode && doc.picture)) choose_tool(doc, DrawTool::hand);
      break;
    case 'p':
    case 'b':
    case 'd':
      choose_tool(doc, DrawTool::pen);
      break;
    case 'e':
      choose_tool(doc, DrawTool::eraser);
      break;
    case 'l':
      choose_tool(doc, DrawTool::line);
      break;
    case 'a':
      choose_tool(doc, DrawTool::arrow);
      break;
    case 'r':
      choose_tool(doc, DrawTool::box);
      break;
    case 'o':
      choose_tool(doc, DrawTool::circle);
      break;
    case 't':
      choose_tool(doc, DrawTool::text);
      break;
    default:
      return DrawKeyOutcome::not_handled;
  }
  return DrawKeyOutcome::handled;
}

// Only undo and redo look at shift; the other chords act the same with or without it.
DrawKeyOutcome chord_key(DrawDoc& doc, char32_t character, bool shift) {
  switch (character) {
    case U'+':
    case U'=':
      zoom_by(doc, kZoomInFactor);
      break;
    case U'-':
      zoom_by(doc, kZoomOutFactor);
      break;
    case U'0':
      zoom_reset(doc);
      break;
    case U'a':
      select_all_items(doc);
      break;
    case U'd':
      duplicate_selection(doc, 16);
      break;
    case U'z':
      if (shift) {
        draw_redo(doc);
      } else {
        draw_undo(doc);
      }
      break;
    default:
      return DrawKeyOutcome::not_handled;
  }
  return DrawKeyOutcome::handled;
}

}  // namespace kiv::draw
