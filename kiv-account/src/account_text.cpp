/*
 * Turns a message, held either as ready text or as a catalogue key with named parameters, into the
 * English sentence a person reads. account_text_key builds the keyed form and keeps key and values
 * apart; nothing is looked up until render_account_text finds the row and fills the braces.
 * debug_form prints the unresolved form instead, showing which key and values were used. The
 * catalogue is constant and no other state is kept.
 */
#include "kiv-account/account_text.h"

#include <array>

#include "base/debug_quote.h"

namespace kiv::account {
namespace {

struct CatalogueRow {
  std::string_view key;
  std::string_view english;
};

// The array's length is deduced from its rows, so each one has to spell out CatalogueRow. A name
// in braces is filled only by a parameter of exactly that name, so renaming a key or placeholder
// here means changing its callers too.
constexpr std::array kCatalogue{
    CatalogueRow{"common.ok", "OK"},
    CatalogueRow{"update.aborted", "Update aborted"},
    CatalogueRow{"update.available", "{product} {version} is available"},
    CatalogueRow{"update.checkFailed", "Couldn't check for updates"},
    CatalogueRow{"update.checkFailedPlain", "Couldn't check for updates."},
    CatalogueRow{"update.checkLater", "Couldn't check for updates. Try again later."},
    CatalogueRow{"update.checking", "Checking\u2026"},
    CatalogueRow{"update.current", "{product} {version} is the latest \u00b7 {when}"},
    CatalogueRow{"update.diskImage",
                 "{product} is running from a disk image, which can't be updated in place. Drag "
                 "{product} into the Applications folder, open that copy, then check for updates "
                 "again."},
    CatalogueRow{"update.download", "Download"},
    CatalogueRow{"update.from", "From kiv.app"},
    CatalogueRow{"update.install", "Install & restart"},
    CatalogueRow{"update.later", "Later"},
    CatalogueRow{"update.noInfo", "No update info yet."},
    CatalogueRow{"update.noNotes", "No release notes."},
    CatalogueRow{"update.noticeBody",
                 "{product} will quit and reopen when the download is in place."},
    CatalogueRow{"update.noticeTitle", "Updating {product}"},
    CatalogueRow{"update.offline", "You're offline."},
    CatalogueRow{"update.osDetail", "{product} {version} needs macOS {minimum} or newer."},
    CatalogueRow{"update.osDetail.win",
                 "{product} {version} needs Windows build {minimum} or newer."},
    CatalogueRow{"update.osTitle", "This Mac can't run that update"},
    CatalogueRow{"update.osTitle.win", "This PC can't run that update"},
    CatalogueRow{"update.progress", "{percent}% \u00b7 {amounts}"},
    CatalogueRow{"update.ready", "{product} {version} is ready"},
    CatalogueRow{"update.readyTitle", "Update {product}"},
    CatalogueRow{"update.running", "You're running {version}."},
    CatalogueRow{"update.title", "Update {product}"},
    CatalogueRow{"update.translocated",
                 "macOS opened a temporary copy of {product}. Move {product} into the "
                 "Applications folder, open that copy (right-click and choose Open the first "
                 "time), then check for updates again."},
    CatalogueRow{"update.unpackaged", "This build can't update itself"},
    CatalogueRow{"update.unpackagedDetail", "Updates install into a packaged {product}."},
    CatalogueRow{"update.unpackagedDetail.win",
                 "Updates install into a {product} set up with its installer."},
    CatalogueRow{"update.unwritable",
                 "{product} can't replace itself in {parent} because that folder isn't writable. "
                 "Move {product} into a folder you can write to. Download a fresh copy from "
                 "kiv.app and replace the app yourself."},
    CatalogueRow{"update.upToDate", "{product} is up to date"},
    CatalogueRow{"update.verifying", "Verifying\u2026"},
};

// Builds a new string piece by piece, so an inserted value is not searched again in the same pass.
// The pattern must not be empty, since find would then match at the same place forever; the
// patterns from render_account_text have at least their two braces.
std::string replace_all(std::string_view text, std::string_view pattern, std::string_view value) {
  std::string out;
  std::size_t from = 0;
  for (std::size_t at = text.find(pattern); at != std::string_view::npos;
       at = text.find(pattern, from)) {
    out.append(text.substr(from, at - from)).append(value);
    from = at + pattern.size();
  }
  // What follows the last match, or the whole text when nothing matched.
  out.append(text.substr(from));
  return out;
}

}  // namespace

AccountText account_text_key(
    std::string_view key,
    std::initializer_list<std::pair<std::string_view, std::string_view>> params) {
  AccountText::Key message{key, {}};
  // Each value is copied into a string, so the value views passed in may point at temporaries.
  for (const auto& [name, value] : params) message.params.emplace_back(name, std::string(value));
  return AccountText{std::move(message)};
}

std::string render_account_text(const AccountText& message) {
  if (auto* text = std::get_if<AccountText::Text>(&message.value)) return text->text;
  const auto& keyed = std::get<AccountText::Key>(message.value);
  // Starts as the key itself, so a key without a catalogue row is shown as it is.
  std::string text(keyed.key);
  for (const auto& row : kCatalogue)
    if (row.key == keyed.key) text = row.english;
  // With product "Kiv" and version "2.4.0", "{product} {version} is available" becomes "Kiv
  // {version} is available", then "Kiv 2.4.0 is available". A parameter without a placeholder
  // changes nothing; a placeholder without a parameter stays visible in braces.
  for (const auto& [name, value] : keyed.params)
    text = replace_all(text, "{" + std::string(name) + "}", value);
  return text;
}

std::string debug_form(const AccountText& message) {
  if (auto* text = std::get_if<AccountText::Text>(&message.value))
    return "Text(" + debug_quoted(text->text) + ")";
  const auto& keyed = std::get<AccountText::Key>(message.value);
  std::string out = "Key { key: " + debug_quoted(keyed.key) + ", params: [";
  for (std::size_t i = 0; i < keyed.params.size(); ++i) {
    if (i) out += ", ";
    out += "(" + debug_quoted(keyed.params[i].first) + ", " + debug_quoted(keyed.params[i].second) +
           ")";
  }
  return out + "] }";
}

}  // namespace kiv::account
