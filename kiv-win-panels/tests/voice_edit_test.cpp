#include "kiv-win-panels/voice_edit.h"

#include <gtest/gtest.h>

namespace kiv::panels {
namespace {

std::string repeat(std::string_view piece, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) text += piece;
  return text;
}

struct EditRun {
  explicit EditRun(std::optional<std::string> text) : selection(std::move(text)) {}
  std::optional<std::string> selection;
  std::string answer = "rewritten";
  int model_calls = 0;
  std::vector<std::string> typed;
  std::string seen_selection;

  VoiceEditReport run() {
    VoiceEditIo io;
    io.read_selection = [&]() -> Result<std::optional<std::string>> { return selection; };
    io.edit_text = [&](const std::string& text, const std::string&,
                       const speech::CancelToken&) -> Result<std::string> {
      ++model_calls;
      seen_selection = text;
      return answer;
    };
    io.type_text = [&](const std::string& text) -> Result<bool> {
      typed.push_back(text);
      return true;
    };
    return run_voice_edit(io, "make it formal", speech::CancelToken());
  }
};

TEST(VoiceEdit, TwoThousandCharactersAreEditedOneMoreIsRefused) {
  EditRun exact{repeat("\u20AC", 2000)};  // three bytes each: characters count
  EXPECT_TRUE(std::holds_alternative<EditTyped>(exact.run()));
  EXPECT_EQ(exact.typed, std::vector<std::string>{"rewritten"});

  EditRun over{repeat("a", 2001)};
  auto report = over.run();
  ASSERT_TRUE(std::holds_alternative<EditRefused>(report));
  EXPECT_EQ(std::get<EditRefused>(report).key, "voice.editTooLong");
  EXPECT_EQ(over.model_calls, 0);
}

TEST(VoiceEdit, RefusalsAndTheUntrimmedSelection) {
  EditRun none{std::nullopt};
  EXPECT_EQ(std::get<EditRefused>(none.run()).key, "voice.editNoSelection");
  EditRun spaces{std::string(" \n\t ")};
  EXPECT_EQ(std::get<EditRefused>(spaces.run()).key, "voice.editNoSelection");
  EditRun same{std::string(" text ")};
  same.answer = " text ";
  EXPECT_EQ(std::get<EditRefused>(same.run()).key, "voice.editNoChange");
  EXPECT_EQ(same.seen_selection, " text ");
  EXPECT_TRUE(same.typed.empty());
}

TEST(VoiceEdit, ACancelledTakeTypesNothing) {
  speech::CancelToken cancel;
  VoiceEditIo io;
  bool typed = false;
  io.read_selection = []() -> Result<std::optional<std::string>> { return std::string("x"); };
  io.edit_text = [&](const std::string&, const std::string&,
                     const speech::CancelToken& token) -> Result<std::string> {
    speech::cancel_token_cancel(token);
    return std::string("y");
  };
  io.type_text = [&](const std::string&) -> Result<bool> {
    typed = true;
    return true;
  };
  EXPECT_TRUE(std::holds_alternative<EditCancelled>(run_voice_edit(io, "go", cancel)));
  EXPECT_FALSE(typed);
}

}  // namespace
}  // namespace kiv::panels
