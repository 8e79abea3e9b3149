#pragma once
// What keyboard focus keeps between frames: the focused element, what held
// focus when the commit started, the modal scopes entered and the one open,
// the modal shown last, and which nodes may take input.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "oskel/edit_model.h"

namespace oskel {

struct EditBinding;
struct EditHistory;

// An edit model kept by element path for a field that is not shown.
struct SavedEditModel {
  EditModel model;
};
using SavedEditModels = std::map<std::string, SavedEditModel, std::less<>>;

// A modal scope the window has entered, and where focus goes when it closes.
struct FocusScopeEntry {
  std::string scope_path;
  std::optional<std::string> saved_focus;
};

struct FocusState {
  std::optional<std::string> focused_path;
  std::optional<std::string> focus_at_commit_start;
  std::optional<std::string> last_focused_path;
  std::vector<std::string> fields_focused_at_commit_start;  // text fields holding focus
  // Their models, by address: compared, never read through.
  std::vector<const EditModel*> field_models_at_commit_start;
  // Models whose field left the tree while holding focus: shown again, they
  // do not take focus from a field that has it meanwhile. Held weakly: a
  // claim ends with its model, and a new model at its address is another.
  std::vector<std::weak_ptr<const void>> dismissed_focus_claims;
  // Text fields that have no node, by path: a focused field whose row its
  // virtual list leaves unrealised. Focus, keys and the input method treat
  // each as the field it stands for. Filled again by every commit.
  std::map<std::string, std::shared_ptr<const EditBinding>> detached_text_fields;
  // Edit state of fields that left the tree: saved models by path, and the
  // undo histories of their models while someone still holds them. The
  // byte says whether the retained list protects a saved model's history.
  SavedEditModels saved_edit_models;
  std::optional<std::string> saved_edit_keep;  // a path never dropped as idle
  std::vector<std::weak_ptr<EditHistory>> retained_histories;
  uint8_t retained_histories_consulted = 1;
  std::vector<FocusScopeEntry> modal_scope_stack;
  std::optional<uint32_t> modal_scope_start;  // the node of the open modal scope
  std::vector<uint8_t> modal_scope_mask;      // one byte per node: 1 inside the scope
  std::optional<uint32_t> modal_root;         // the node of the modal element shown last
  std::vector<uint8_t> interactive_mask;      // one byte per node: 1 may take input
  bool focus_visible = false;
  bool pointer_focus = false;
};

}  // namespace oskel
