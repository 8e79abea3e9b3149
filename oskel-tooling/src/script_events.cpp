/*
 * Expands a JSON script into a flat list of timed input records. load_script_events accepts the
 * two file shapes, and parse_script_events passes each entry to parse_event, which appends one or
 * more records through Expansion; a drag, for instance, becomes a press, many moves and a release.
 * The records are then sorted by time, with those of equal time left in the order they were
 * pushed, and many expansions depend on that. Input that cannot be understood mostly ends the
 * program with a message, while a missing or wrongly typed optional member falls back to its
 * default. timeline reduces the result to times and mark names for frame planning.
 */
#include "oskel-tooling/script_events.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <expected>

#include "oskel-platform/shortcut_error.h"
#include "oskel-tooling/exit_with_message.h"
#include "oskel-tooling/script_keys.h"
#include "oskel/key_chord.h"

namespace oskel {

using nlohmann::json;

namespace {

// Records per second of a timed gesture.
constexpr double kStepRate = 120;
// Keeps a gesture at two steps or more, ceil(120 * 0.01) = 2, so the divisions by the step count
// are never by zero.
constexpr double kShortestDuration = 0.01;
// Every step is a record held in memory: ten minutes is 72,000 of them,
// and far beyond any run a script drives.
constexpr double kLongestDuration = 600;

// This and the readers below treat a member of the wrong type like a missing one: "dx": "5" reads
// as absent, and the caller's fallback applies.
std::optional<double> number(const json& event, const char* name) {
  const auto found = event.find(name);
  if (found == event.end() || !found->is_number()) return std::nullopt;
  return found->get<double>();
}
double number_or(const json& event, const char* name, double fallback) {
  return number(event, name).value_or(fallback);
}
float single(const json& event, const char* name) {
  return static_cast<float>(number_or(event, name, 0));
}
std::optional<std::string> text(const json& event, const char* name) {
  const auto found = event.find(name);
  if (found == event.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}
std::optional<bool> boolean(const json& event, const char* name) {
  const auto found = event.find(name);
  if (found == event.end() || !found->is_boolean()) return std::nullopt;
  return found->get<bool>();
}

// Steps of a timed gesture: ceil(120 × dur).
std::uint64_t step_count(double duration) {
  // Rounding up makes the steps no longer than 1/120 s: 0.25 s gives 30 steps, 0.26 s gives 32.
  return static_cast<std::uint64_t>(std::ceil(kStepRate * duration));
}
// A length that is too long ends the run, whereas one that is too short, zero or negative is
// raised to the minimum.
double duration_of(const json& event, double fallback) {
  const auto dur = number(event, "dur");
  if (!dur) return fallback;
  if (*dur > kLongestDuration) exit_with_message("a gesture's \"dur\" is at most 600 seconds");
  return std::max(*dur, kShortestDuration);
}

// The pair of record kinds a button produces. Primary and secondary have kinds of their own and
// leave the number at 0; the others share button_down and button_up and are told apart by the
// number.
struct Button {
  ScriptEventKind press = ScriptEventKind::down, release = ScriptEventKind::up;
  std::uint16_t number = 0;
};

Button read_button(const json& event) {
  const std::string name = text(event, "button").value_or("primary");
  if (name == "primary") return {};
  if (name == "secondary") return {ScriptEventKind::secondary_down, ScriptEventKind::secondary_up};
  const std::uint16_t number = name == "middle"    ? 2
                               : name == "back"    ? 3
                               : name == "forward" ? 4
                                                   : 0;
  // Zero marks a name that matched none of the above, which is why no button here may use that
  // number.
  if (!number) exit_with_message("unknown button " + name);
  return {ScriptEventKind::button_down, ScriptEventKind::button_up, number};
}

// A key wins over coordinates. A point needs both x and y; with just one of them, or neither, the
// result is a zero offset.
ScriptTarget read_target(const json& event) {
  if (auto key = text(event, "key")) return TargetKey{*key};
  const auto x = number(event, "x"), y = number(event, "y");
  if (x && y) return TargetPoint{static_cast<float>(*x), static_cast<float>(*y)};
  return TargetOffset{};
}

GesturePhase gesture_phase(const json& event) {
  const auto phase = text(event, "phase");
  // A missing phase counts as "moved", so a single wheel or magnify entry is a change without a
  // beginning or an end.
  if (!phase || *phase == "moved") return GesturePhase::changed;
  if (*phase == "began") return GesturePhase::began;
  if (*phase == "ended") return GesturePhase::ended;
  exit_with_message("unknown gesture phase " + *phase + "; use began, moved or ended");
}

ScriptModifiers script_modifiers(const json& event) {
  auto on = [&](const char* name) { return boolean(event, name).value_or(false); };
  return {on("shift"), on("cmd"), on("alt"), on("ctrl"), on("logo")};
}

// Appends records to a vector it does not own, which must outlive it. Times may be pushed out of
// order, as parse_script_events sorts at the end.
class Expansion {
 public:
  explicit Expansion(std::vector<ScriptEvent>& out) : m_out(out) {}

  // The returned reference points into the vector and holds until the next push, which may move
  // the records. Fill in the fields before pushing again.
  ScriptEvent& push(double time, ScriptEventKind kind, ScriptTarget target = TargetOffset{}) {
    ScriptEvent event;
    event.time = time;
    event.kind = kind;
    event.target = std::move(target);
    m_out.push_back(std::move(event));
    return m_out.back();
  }
  void press(double time, const Button& button, const ScriptTarget& target) {
    push(time, button.press, target).button = button.number;
  }
  void release(double time, const Button& button, const ScriptTarget& target) {
    push(time, button.release, target).button = button.number;
  }
  // An offset target names no place to move to, so no move is recorded and the pointer stays where
  // it is.
  void push_move_to_target(double time, const ScriptTarget& target) {
    if (!std::holds_alternative<TargetOffset>(target)) push(time, ScriptEventKind::move, target);
  }

 private:
  std::vector<ScriptEvent>& m_out;
};

// The file's bytes, or the system's text for why they could not be read (a
// folder opens but does not read). Reading stops one byte past the largest
// image the clipboard takes: a longer file is refused whatever follows.
std::expected<std::vector<std::uint8_t>, std::string> whole_file(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::unexpected(std::strerror(errno));
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 65536> buffer{};
  while (bytes.size() <= MAX_IMAGE_BYTES) {
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    if (got == 0) break;
    if (got < 0) {
      // A read broken off by a signal has failed at nothing and is simply tried again.
      if (errno == EINTR) continue;
      // Saved before the close, which may overwrite errno.
      const int error = errno;
      ::close(fd);
      return std::unexpected(std::strerror(error));
    }
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
  }
  ::close(fd);
  return bytes;
}

PastePayload paste_payload_from_json(const json& source) {
  PastePayload payload;
  if (!source.is_object()) return payload;
  // The plain text is set to an empty string when absent, while html and rtf stay unset, so those
  // two can be told apart from empty ones.
  payload.text = text(source, "text").value_or("");
  payload.html = text(source, "html");
  payload.rtf = text(source, "rtf");
  // The member holds a file path, not image data. A file that cannot be read or is refused as an
  // image ends the run.
  if (auto png = text(source, "png")) {
    auto bytes = whole_file(*png);
    if (!bytes) exit_with_message("paste png " + *png + ": " + bytes.error());
    payload.image = clipboard_image_from_png(std::move(*bytes));
    if (!payload.image)
      exit_with_message("paste png " + *png + ": not a PNG, or over clipboard::MAX_IMAGE_BYTES");
  }
  return payload;
}

void file_drag(Expansion& out, const json& value, const std::string& kind, double t) {
  // "drag_files": "leave" is the one string form: the drag leaves the window and carries neither
  // paths nor a target.
  if (kind == "drag_files" && value.is_string() && value.get<std::string>() == "leave") {
    out.push(t, ScriptEventKind::file_drag).file_phase = FileDragPhase::leave;
    return;
  }
  // find is called on objects only. For other values the placeholder iterator is never compared,
  // because the check below stops at its first condition.
  const auto paths = value.is_object() ? value.find("paths") : json::const_iterator();
  if (!value.is_object() || paths == value.end() || !paths->is_array())
    exit_with_message(kind + " needs \"paths\": [\"a file\", …]");
  std::vector<std::string> list;
  for (const json& path : *paths) {
    if (!path.is_string()) exit_with_message(kind + ": paths are strings");
    list.push_back(path.get<std::string>());
  }
  ScriptTarget target;
  const auto at = value.find("at");
  const bool at_array = at != value.end() && at->is_array();
  const auto key = text(value, "key");
  // An "at" array must hold exactly two numbers. A malformed array is an error even when a "key"
  // is present, since the next branch asks for no array at all.
  if (at_array && at->size() == 2 && (*at)[0].is_number() && (*at)[1].is_number()) {
    target = TargetPoint{(*at)[0].get<float>(), (*at)[1].get<float>()};
  } else if (!at_array && key) {
    target = TargetKey{*key};
  } else {
    exit_with_message(kind + " needs \"at\": [x, y] or \"key\"");
  }
  ScriptEvent& over = out.push(t, ScriptEventKind::file_drag, target);
  // Filled in before the drop is pushed, as that push may invalidate this reference.
  over.paths = list;
  if (kind == "drop_files") {
    // A negative hover is raised to 0, so the drop cannot come before the drag. At 0 both have the
    // same time, and the stable sort keeps the drag first.
    const double hover = std::max(number_or(value, "hover", 0), 0.0);
    ScriptEvent& drop = out.push(t + hover, ScriptEventKind::file_drag, target);
    drop.file_phase = FileDragPhase::drop;
    drop.paths = list;
  }
}

// Text that does not parse as a chord ends the run with the shortcut error's own wording, so
// callers get a valid chord.
KeyChord parse_chord(const std::string& chord_text) {
  auto chord = parse_key_name(chord_text);
  if (!chord)
    exit_with_message(
        shortcut_error_display({ShortcutErrorKind::invalid_accelerator, chord.error().text}));
  return *chord;
}

KeyModifiers key_modifier_bytes(const ScriptModifiers& m) {
  auto bit = [](bool on) { return static_cast<std::uint8_t>(on ? 1 : 0); };
  return {bit(m.shift), bit(m.cmd), bit(m.alt), bit(m.ctrl), bit(m.logo)};
}

// A global shortcut press: it goes to the shortcut service, never to a
// window's key handling.
void shortcut_event(Expansion& out, const std::string& chord_text, double t) {
  out.push(t, ScriptEventKind::shortcut).chord = parse_chord(chord_text);
}

// Without a "code" the event becomes one record with the key's value and modifiers. With a code
// the record also carries the packed key signal and the base character.
void key_event(Expansion& out, const json& event, double t, bool press) {
  const ScriptModifiers modifiers = script_modifiers(event);
  KeyValue key = script_key(text(event, "name").value_or(""), modifiers.cmd);
  // A release is never a repeat, whatever the script says.
  const bool repeat = press && boolean(event, "repeat").value_or(false);
  const auto code = text(event, "code");
  if (!code) {
    ScriptEvent& record = out.push(t, press ? ScriptEventKind::key : ScriptEventKind::key_up);
    record.key = std::move(key);
    record.modifiers = modifiers;
    record.repeat = repeat;
    return;
  }
  // Only the chord's key counts; the modifiers are the event's own.
  const std::uint8_t key_code = parse_chord(*code).key;
  const KeyModifiers bytes = key_modifier_bytes(modifiers);
  const auto name = text(event, "name").value_or("");
  ScriptEvent& record = out.push(t, ScriptEventKind::key_with_code);
  record.key = std::move(key);
  record.modifiers = modifiers;
  record.word = KeySignal::key(bytes, press, repeat, key_code).word;
  record.base = key_base_char(text(event, "base"), name, modifiers.shift, modifiers.alt);
  // A "key" event is a full stroke, so its release follows at the same time. A "key-up" event is
  // itself the release and adds nothing more.
  if (press)
    out.push(t, ScriptEventKind::key_state).word =
        KeySignal::key(bytes, false, false, key_code).word;
}

// A physical chord: the key going down and up, then the modifiers let go.
void physical_key(Expansion& out, const json& event, const std::string& chord_text, double t) {
  const KeyChord chord = parse_chord(chord_text);
  const bool ctrl = chord.has(ChordModifier::ctrl);
  // The chord's ctrl sets both cmd and ctrl, the second and fourth fields; super sets logo.
  const ScriptModifiers modifiers{chord.has(ChordModifier::shift), ctrl,
                                  chord.has(ChordModifier::alt), ctrl,
                                  chord.has(ChordModifier::super)};
  const KeyModifiers bytes = key_modifier_bytes(modifiers);
  const bool repeat = boolean(event, "repeat").value_or(false);
  // The records of a chord share one time, so the order of these pushes is the order in which they
  // are played: down, up, modifiers cleared.
  out.push(t, ScriptEventKind::key_state).word =
      KeySignal::key(bytes, true, repeat, chord.key).word;
  out.push(t, ScriptEventKind::key_state).word =
      KeySignal::key(bytes, false, false, chord.key).word;
  // A chord without modifiers has none to let go, so it yields two records, not three.
  if (chord.modifiers != 0)
    out.push(t, ScriptEventKind::key_state).word = KeySignal::modifiers_changed({}).word;
}

void multi_click(Expansion& out, const json& event, const ScriptTarget& target, double t,
                 int clicks) {
  const double hold = number_or(event, "hold", 0.06);
  // Each release must come before the next press, so the spacing is at least the hold plus 0.01 s:
  // a hold of 0.2 with the default gap is spaced at 0.21, not 0.15.
  const double spacing = std::max(number_or(event, "gap", 0.15), hold + 0.01);
  // With the defaults, a double click at t = 1 presses at 1 and 1.15 and releases at 1.06 and
  // 1.21.
  for (int k = 0; k < clicks; ++k) {
    const double at = t + k * spacing;
    out.push(at, ScriptEventKind::move, target);
    out.push(at, ScriptEventKind::down, target);
    out.push(at + hold, ScriptEventKind::up);
  }
}

// Moves to the target, presses, follows an eased path and releases. The moves carry the whole
// offset so far, not the change since the last one, and end at exactly (dx, dy).
void drag(Expansion& out, const json& event, const ScriptTarget& target, const Button& button,
          double t) {
  const float dx = single(event, "dx"), dy = single(event, "dy");
  const double dur = duration_of(event, 0.3);
  const std::uint64_t n = step_count(dur);
  out.push(t, ScriptEventKind::move, target);
  out.press(t, button, target);
  for (std::uint64_t j = 1; j <= n; ++j) {
    const float p = static_cast<float>(j) / static_cast<float>(n);
    // Eases in and out: a quarter of the time covers about 16% of the way, half the time covers
    // 50%.
    const float s = p * p * (3 - 2 * p);
    out.push(t + static_cast<double>(j) * dur / static_cast<double>(n), ScriptEventKind::move,
             TargetOffset{dx * s, dy * s});
  }
  // The release comes 0.02 s after the last move and repeats the full offset, so it lands where
  // the drag ended.
  out.release(t + dur + 0.02, button, TargetOffset{dx, dy});
}

void expand_scroll(Expansion& out, const json& event, const ScriptTarget& target, double t) {
  const float dx = single(event, "dx"), dy = single(event, "dy");
  const double dur = duration_of(event, 0.2);
  const std::uint64_t n = step_count(dur);
  out.push(t, ScriptEventKind::move, target);
  float done_x = 0, done_y = 0;
  for (std::uint64_t j = 1; j <= n; ++j) {
    const float p = static_cast<float>(j) / static_cast<float>(n);
    // Starts fast and slows to a stop: half of the time covers 75% of the distance.
    const float e = (2 - p) * p;
    ScriptEvent& step = out.push(t + static_cast<double>(j) * dur / static_cast<double>(n),
                                 ScriptEventKind::scroll_step, target);
    // A scroll step carries the change since the previous step, so the distance already covered is
    // subtracted. With dx 100, the steps up to half time add up to 75 and the rest to 25.
    step.x = dx * e - done_x;
    step.y = dy * e - done_y;
    done_x = dx * e;
    done_y = dy * e;
  }
  if (boolean(event, "fling").value_or(false)) {
    // The small delay puts the fling behind the last step, which falls at t + dur.
    ScriptEvent& fling = out.push(t + dur + 0.0001, ScriptEventKind::fling, target);
    // 2 * dx / dur is the speed at which the eased scroll starts, and the fling gets a quarter of
    // it: dx 100 over 0.2 s gives 1000 and so a fling of 250.
    fling.x = static_cast<float>(dx * 2 / dur * 0.25);
    fling.y = static_cast<float>(dy * 2 / dur * 0.25);
  }
}

void expand_resize(Expansion& out, const json& event, double t) {
  const float dw = single(event, "dw"), dh = single(event, "dh");
  const double dur = duration_of(event, 0.3);
  const std::uint64_t n = step_count(dur);
  // Starts at 0, unlike the drag, so the first record is a resize by nothing at time t. Each
  // record holds the total change so far, not a step.
  for (std::uint64_t i = 0; i <= n; ++i) {
    const float p = static_cast<float>(i) / static_cast<float>(n);
    const float s = p * p * (3 - 2 * p);
    ScriptEvent& step = out.push(t + static_cast<double>(i) * dur / static_cast<double>(n),
                                 ScriptEventKind::resize);
    step.x = dw * s;
    step.y = dh * s;
  }
}

// Members that name an action by themselves, such as "focus" or "paste", are tested first, and the
// first match wins over any "type". An event with none of them goes on to the types below. A
// missing "t" means time zero.
void parse_event(Expansion& out, const json& event) {
  const double t = number_or(event, "t", 0);
  // Both values count: false is the loss of focus, not a missing member.
  if (auto focused = boolean(event, "focus")) {
    out.push(t, ScriptEventKind::focus).focused = *focused;
    return;
  }
  if (auto menu = text(event, "menu")) {
    out.push(t, ScriptEventKind::menu).text = *menu;
    return;
  }
  // Here false is the same as absent, and the event goes on to be read by its other members.
  if (boolean(event, "reopen").value_or(false)) {
    out.push(t, ScriptEventKind::reopen);
    return;
  }
  if (auto chord = text(event, "physical")) {
    physical_key(out, event, *chord, t);
    return;
  }
  if (const auto chord = text(event, "shortcut")) {
    shortcut_event(out, *chord, t);
    return;
  }
  if (const auto paste = event.find("paste"); paste != event.end() && !paste->is_null()) {
    // A bare string is short for plain text: "paste": "hi" is read as {"text": "hi"}.
    const json source = paste->is_string() ? json{{"text", *paste}} : *paste;
    out.push(t, ScriptEventKind::paste).paste = paste_payload_from_json(source);
    return;
  }
  if (event.contains("drag_files") || event.contains("drop_files")) {
    // If both members are present, drag_files is used and drop_files is ignored.
    const std::string kind = event.contains("drag_files") ? "drag_files" : "drop_files";
    file_drag(out, event[kind], kind, t);
    return;
  }
  // An event without a type is a tap, so {"x": 10, "y": 20} is enough for one.
  const std::string type = text(event, "type").value_or("tap");
  if (type == "shortcut") {
    const auto chord = text(event, "chord");
    if (!chord) exit_with_message("a \"shortcut\" event needs a \"chord\", like \"cmd+space\"");
    shortcut_event(out, *chord, t);
    return;
  }

  // Target and button are read for all the types below, so an unknown button name ends the run
  // even for a type that uses no button.
  const ScriptTarget target = read_target(event);
  const Button button = read_button(event);
  if (type == "tap" || type == "click") {
    out.push(t, ScriptEventKind::move, target);
    out.press(t, button, target);
    // The zero offset releases at the place of the press; the target is not looked up again after
    // the hold.
    out.release(t + number_or(event, "hold", 0.08), button, TargetOffset{});
  } else if (type == "down") {
    out.push(t, ScriptEventKind::move, target);
    out.press(t, button, target);
  } else if (type == "up") {
    out.release(t, button, target);
  } else if (type == "move") {
    out.push(t, ScriptEventKind::move, target);
  } else if (type == "drag") {
    drag(out, event, target, button, t);
  } else if (type == "double-tap" || type == "double-click") {
    multi_click(out, event, target, t, 2);
  } else if (type == "triple-click") {
    multi_click(out, event, target, t, 3);
  } else if (type == "secondary-down") {
    out.push(t, ScriptEventKind::secondary_down, target);
  } else if (type == "secondary-up") {
    out.push(t, ScriptEventKind::secondary_up, target);
  } else if (type == "secondary-click") {
    out.push(t, ScriptEventKind::secondary_down, target);
    out.push(t + number_or(event, "hold", 0.08), ScriptEventKind::secondary_up, target);
  } else if (type == "scroll") {
    expand_scroll(out, event, target, t);
  } else if (type == "wheel") {
    // The pointer is moved first, at the same time, so that it is over the target when the wheel
    // record is played. The magnify and rotate types do likewise.
    out.push_move_to_target(t, target);
    ScriptEvent& wheel = out.push(t, ScriptEventKind::wheel, target);
    wheel.x = single(event, "dx");
    wheel.y = single(event, "dy");
    wheel.modifiers = script_modifiers(event);
    wheel.phase = gesture_phase(event);
    // Scrolling counts as precise unless the script says false.
    wheel.precise = boolean(event, "precise").value_or(true);
  } else if (type == "fling") {
    ScriptEvent& fling = out.push(t, ScriptEventKind::fling, target);
    fling.x = single(event, "vx");
    fling.y = single(event, "vy");
  } else if (type == "magnify") {
    out.push_move_to_target(t, target);
    ScriptEvent& magnify = out.push(t, ScriptEventKind::magnify, target);
    magnify.x = single(event, "delta");
    magnify.phase = gesture_phase(event);
  } else if (type == "rotate") {
    out.push_move_to_target(t, target);
    ScriptEvent& rotate = out.push(t, ScriptEventKind::rotate, target);
    rotate.x = single(event, "degrees");
    rotate.phase = gesture_phase(event);
  } else if (type == "smart-magnify") {
    out.push_move_to_target(t, target);
    out.push(t, ScriptEventKind::smart_magnify, target);
  } else if (type == "resize") {
    expand_resize(out, event, t);
  } else if (type == "key" || type == "key-up") {
    key_event(out, event, t, type == "key");
  } else if (type == "type") {
    const double every = number_or(event, "every", 0.035);
    const auto characters = script_characters(text(event, "text").value_or(""));
    // One key record per character, spaced by "every": "abc" at t = 1 with the default gives 1,
    // 1.035 and 1.07. An empty text gives no records.
    for (std::size_t i = 0; i < characters.size(); ++i)
      out.push(t + static_cast<double>(i) * every, ScriptEventKind::key).key =
          KeyValue::typed(characters[i]);
  } else if (type == "mark") {
    const auto name = text(event, "name");
    if (!name || name->empty()) exit_with_message("a mark needs a \"name\"");
    out.push(t, ScriptEventKind::mark, target).text = *name;
  } else if (type == "menu-pick") {
    const auto id = text(event, "id");
    if (!id) exit_with_message("menu-pick needs an \"id\"");
    out.push(t, ScriptEventKind::menu_answer).text = *id;
  } else if (type == "menu-cancel") {
    // An answer without text is a cancel, and that is all that separates it from a pick. The file
    // dialog's answers work the same way.
    out.push(t, ScriptEventKind::menu_answer);
  } else if (type == "file-dialog") {
    const auto path = text(event, "path");
    if (!path) exit_with_message("file-dialog needs a \"path\" (file-dialog-cancel cancels)");
    out.push(t, ScriptEventKind::file_dialog_answer).text = *path;
  } else if (type == "file-dialog-cancel") {
    out.push(t, ScriptEventKind::file_dialog_answer);
  } else if (type == "paste") {
    out.push(t, ScriptEventKind::paste).paste = paste_payload_from_json(event);
  } else {
    exit_with_message("unknown event type " + type);
  }
}

}  // namespace

std::vector<ScriptEvent> parse_script_events(const json& events) {
  std::vector<ScriptEvent> out;
  Expansion expansion(out);
  // An entry that is not an object is read as one without members, which comes out as a tap at
  // time zero with no place. The object is static so that the conditional below can bind a
  // reference to it.
  static const json kNoMembers = json::object();
  for (const json& event : events) parse_event(expansion, event.is_object() ? event : kNoMembers);
  // The sort must be stable: records pushed with equal times, such as move and press, have to keep
  // their order. strong_order gives a total order over all doubles, which the sort requires.
  std::stable_sort(out.begin(), out.end(), [](const ScriptEvent& a, const ScriptEvent& b) {
    return std::strong_order(a.time, b.time) < 0;
  });
  return out;
}

std::vector<ScriptEvent> load_script_events(const json& script) {
  constexpr const char* kShape = "script must be an array of events or {\"events\": [...]}";
  if (script.is_array()) return parse_script_events(script);
  if (!script.is_object()) exit_with_message(kShape);
  const auto events = script.find("events");
  // An object without "events" is a valid, empty script; "events" of another type than an array is
  // an error.
  if (events == script.end()) return {};
  if (!events->is_array()) exit_with_message(kShape);
  return parse_script_events(*events);
}

// Keeps one entry per record, in the same order. Other kinds, such as menu, use the text field
// too, so it is passed on for marks only and a menu name is not taken for a mark.
std::vector<TimedEvent> timeline(std::span<const ScriptEvent> events) {
  std::vector<TimedEvent> out;
  for (const ScriptEvent& event : events)
    out.push_back({event.time, event.kind == ScriptEventKind::mark ? event.text : std::nullopt});
  return out;
}

}  // namespace oskel
