#pragma once
// Messages of the updater as values: a finished text or a catalogue key with
// named parameters, so the interface can show them in the user's language.

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kiv::account {

struct AccountText {
  struct Text {
    std::string text;
    bool operator==(const Text&) const = default;
  };
  struct Key {
    std::string_view key;
    std::vector<std::pair<std::string_view, std::string>> params{};
    bool operator==(const Key&) const = default;
  };
  std::variant<Text, Key> value;
  bool operator==(const AccountText&) const = default;
};

// The product's web site: the page a build that cannot update itself opens,
// and the domain two catalogue texts name.
inline constexpr std::string_view kProductWebDomain = "kiv.app";
inline constexpr std::string_view kProductDownloadPage = "https://kiv.app/download";

AccountText account_text_key(
    std::string_view key,
    std::initializer_list<std::pair<std::string_view, std::string_view>> params = {});
inline AccountText account_text(std::string text) {
  return AccountText{AccountText::Text{std::move(text)}};
}

// English: the catalogue's template with every parameter filled in order; a
// key the catalogue lacks stands for itself.
std::string render_account_text(const AccountText& message);

// Text("...") or Key { key: "...", params: [("n", "v")] }, for the log.
std::string debug_form(const AccountText& message);

}  // namespace kiv::account
