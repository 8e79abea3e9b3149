// What a file dialog sends to the portal and how its answer becomes a path.

#include <atomic>
#include <cstdio>

#include "base/hex_digit.h"
#include "base/utf8.h"
#include "dbus/portal_request.h"
#include "oskel-platform/file_dialog.h"

namespace oskel {
namespace {

// Counts for the whole process, so two dialogs open at the same time get different tokens and thus
// different request paths.
std::atomic<std::uint64_t> g_file_dialog_tokens{0};

FileDialogResult failed(std::string text) {
  return {FileDialogOutcome::failed, {}, std::move(text)};
}

// Folds only A to Z, so the outcome does not depend on the locale.
bool ascii_iequals(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

// "uris" as texts; anything but an array of strings (or variants holding
// strings) gives an empty list.
std::vector<std::string> response_uris(const std::map<std::string, sdbus::Variant>& results) {
  const auto it = results.find("uris");
  if (it == results.end()) return {};
  try {
    if (it->second.containsValueOfType<std::vector<std::string>>())
      return it->second.get<std::vector<std::string>>();
    if (it->second.containsValueOfType<std::vector<sdbus::Variant>>()) {
      std::vector<std::string> uris;
      for (const sdbus::Variant& v : it->second.get<std::vector<sdbus::Variant>>()) {
        // One element that is not a string discards the whole list, including the texts already
        // collected.
        if (!v.containsValueOfType<std::string>()) return {};
        uris.push_back(v.get<std::string>());
      }
      return uris;
    }
  } catch (const sdbus::Error&) {
    return {};
  }
  return {};
}

}  // namespace

// Window 0 means no parent and gives an empty string. Window 44040199 becomes "x11:2a00007". The
// longest text is 4 characters plus 8 hex digits and the terminator, 13 bytes in all, so the
// buffer is never cut short.
std::string file_dialog_parent(std::uint32_t focused_x11_window) {
  if (focused_x11_window == 0) return {};
  char text[16];
  std::snprintf(text, sizeof text, "x11:%x", focused_x11_window);
  return text;
}

std::string next_file_dialog_token() {
  return "oskel_file_dialog_" + std::to_string(g_file_dialog_tokens.fetch_add(1));
}

// Accepts extensions in several spellings: "png", ".png" and "*.png" all become "*.png", since
// leading stars are stripped first and then dots. A filter without extensions gives none, so it is
// not offered.
std::optional<PortalFilter> to_portal_filter(const FileDialogFilter& filter) {
  if (filter.extensions.empty()) return std::nullopt;
  std::vector<sdbus::Struct<std::uint32_t, std::string>> patterns;
  std::string joined;
  for (std::string_view ext : filter.extensions) {
    while (ext.starts_with('*')) ext.remove_prefix(1);
    while (ext.starts_with('.')) ext.remove_prefix(1);
    // "" and "*" are empty after the stripping, while ".*" is left as "*"; all of them match any
    // file.
    const std::string pattern = ext.empty() || ext == "*" ? "*" : "*." + std::string(ext);
    patterns.emplace_back(0u, pattern);
    joined += (joined.empty() ? "" : ", ") + pattern;
  }
  // An unnamed filter shows its patterns instead, for example "*.png, *.jpg".
  return PortalFilter(filter.name.empty() ? joined : filter.name, std::move(patterns));
}

std::map<std::string, sdbus::Variant> file_chooser_options(const FileDialogRequest& request,
                                                           const std::string& token) {
  std::map<std::string, sdbus::Variant> options{{"handle_token", sdbus::Variant(token)},
                                                {"modal", sdbus::Variant(true)}};
  if (request.kind != FileDialogKind::folder) {
    std::vector<PortalFilter> filters;
    for (const FileDialogFilter& f : request.filters)
      if (auto converted = to_portal_filter(f)) filters.push_back(std::move(*converted));
    // The option is left out when no filter survives the conversion, rather than sent as an empty
    // list.
    if (!filters.empty()) options["filters"] = sdbus::Variant(filters);
  }
  if (request.directory && !request.directory->empty() &&
      request.directory->find('\0') == std::string::npos) {
    // Sent as bytes with a closing zero, because a path need not be valid UTF-8 as a D-Bus string
    // must be: "/tmp" becomes 5 bytes. A path containing a zero byte would seem to end early, so
    // the condition above leaves it out.
    std::vector<std::uint8_t> bytes(request.directory->begin(), request.directory->end());
    bytes.push_back(0);
    options["current_folder"] = sdbus::Variant(bytes);
  }
  if (request.kind == FileDialogKind::save && request.file_name && !request.file_name->empty())
    options["current_name"] = sdbus::Variant(*request.file_name);
  if (request.kind == FileDialogKind::folder) options["directory"] = sdbus::Variant(true);
  return options;
}

FileDialogResult file_dialog_path(std::string_view uri) {
  const auto non_local = [&] {
    return failed("file dialog returned a non-local URI: " + std::string(uri));
  };
  if (!uri.starts_with("file://")) return non_local();
  const std::string_view rest = uri.substr(7);
  const std::size_t slash = rest.find('/');
  if (slash == std::string_view::npos) return non_local();
  const std::string_view host = rest.substr(0, slash);
  if (!host.empty() && !ascii_iequals(host, "localhost")) return non_local();
  std::string_view encoded = rest.substr(slash);
  // Query and fragment are cut off before decoding, so an escaped %3F or %23 stays part of the
  // file name.
  encoded = encoded.substr(0, encoded.find_first_of("?#"));
  std::string path;
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    // An escape is decoded only when both digits are there and valid: "%2F" gives 2 * 16 + 15 =
    // 47, a slash. A broken one such as "%zz" or a final "%4" is copied as it stands. The result
    // is raw bytes and may not be UTF-8.
    const int hi =
        encoded[i] == '%' && i + 2 < encoded.size() ? kiv::hex_digit_value(encoded[i + 1]) : -1;
    const int lo = hi >= 0 ? kiv::hex_digit_value(encoded[i + 2]) : -1;
    if (hi >= 0 && lo >= 0) {
      path += char(hi * 16 + lo);
      i += 2;
    } else {
      path += encoded[i];
    }
  }
  return {FileDialogOutcome::chosen, {std::move(path)}, {}};
}

// Maps the portal's code to an outcome. Cancelled and ended give the default result, and other
// codes besides success become a failure that names the number.
FileDialogResult file_dialog_outcome(std::uint32_t code,
                                     const std::map<std::string, sdbus::Variant>& results) {
  using kiv::dbus::PortalAnswer;
  if (kiv::dbus::portal_answer_is(code, PortalAnswer::cancelled) ||
      kiv::dbus::portal_answer_is(code, PortalAnswer::ended))
    return {};
  if (!kiv::dbus::portal_answer_is(code, PortalAnswer::success))
    return failed("file dialog portal response " + std::to_string(code));
  const std::vector<std::string> uris = response_uris(results);
  // Success without a usable URI is treated like a cancelled dialog, not as a failure.
  if (uris.empty()) return {};
  // The exchange never asks for multiple selection: the first item is the choice.
  return file_dialog_path(uris.front());
}

kiv::json::Json file_dialog_request_json(const FileDialogRequest& request) {
  kiv::json::Json out;
  out["kind"] = file_dialog_trace_name(request.kind);
  out["title"] = request.title;
  out["filters"] = kiv::json::Json::array();
  for (const FileDialogFilter& f : request.filters) {
    kiv::json::Json filter;
    filter["name"] = f.name;
    filter["extensions"] = f.extensions;
    out["filters"].push_back(std::move(filter));
  }
  // The directory is raw bytes while JSON text must be UTF-8, so invalid bytes are replaced and
  // this value may differ from what the portal is sent.
  if (request.directory) out["directory"] = kiv::decode_utf8_lossy(*request.directory);
  if (request.file_name) out["fileName"] = *request.file_name;
  return out;
}

}  // namespace oskel
