/*
 * Checks how the arguments of kiv are understood, by calling the two functions directly instead of
 * starting the program. is_command_line tells a command from a launch of the app, and its answer
 * also depends on the files in the working folder. parse_cli_arguments then splits a command line
 * into command, operands, vault and due time, or returns the message for a refused one.
 */
#include "kiv-cli/cli_arguments.h"

#include <gmock/gmock.h>

#include "testkit_temp_folder/temp_folder.h"

namespace kiv::cli {
namespace {

using ::testing::ElementsAre;

TEST(CliArguments, TellsCommandsFromLaunchesOfTheApp) {
  struct Case {
    std::vector<std::string> arguments;
    bool command;
  };
  const Case cases[] = {
      {{"list"}, true},
      {{"add", "Buy milk"}, true},
      {{"mcp"}, true},
      {{"frobnicate"}, true},  // fails as a command instead of opening a window
      {{"--vault", "/tmp/v", "list"}, true},
      {{"--vault=/tmp/v", "list"}, true},
      {{}, false},
      {{"--snap", "out.png"}, false},
      {{"--quick-note"}, false},
      {{"kiv://open/abc123"}, false},
      {{"notes/todo.md"}, false},
      {{"todo.md"}, false},
      {{"/tmp"}, false},
      {{""}, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_command_line(c.arguments), c.command) << ::testing::PrintToString(c.arguments);
}

TEST(CliArguments, AFileInTheWorkingFolderStillOpens) {
  testkit::TempFolder folder;
  folder.write("list", "a file called list");
  const auto previous = std::filesystem::current_path();
  std::filesystem::current_path(folder.path());
  // The same word counts as a command in the table above; here the file of that name turns it into
  // something to open.
  EXPECT_FALSE(is_command_line({"list"}));
  // The working folder belongs to the whole process, so later tests would inherit it. EXPECT_FALSE
  // does not return on failure, so this line still runs.
  std::filesystem::current_path(previous);
}

TEST(CliArguments, ReadsTheVaultAndTheDueTimeAnywhere) {
  auto parsed = parse_cli_arguments({"add", "--due", "+2h", "Buy", "--vault", "/v", "milk"});
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->command, "add");
  EXPECT_THAT(parsed->operands, ElementsAre("Buy", "milk"));
  EXPECT_EQ(parsed->vault, std::filesystem::path("/v"));
  EXPECT_EQ(parsed->due, "+2h");

  // After "--" even "--due" is an ordinary operand, so no due time is set.
  parsed = parse_cli_arguments({"--vault=/w", "append", "abc123", "--", "--due", "-"});
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->vault, std::filesystem::path("/w"));
  EXPECT_THAT(parsed->operands, ElementsAre("abc123", "--due", "-"));
  EXPECT_EQ(parsed->due, std::nullopt);

  struct Refused {
    std::vector<std::string> arguments;
    std::string message;
  };
  const Refused refused[] = {
      {{"--vault"}, "--vault needs a value"},
      {{"list", "--vault="}, "--vault needs a folder"},
      {{"add", "x", "--due"}, "--due needs a value"},
      {{"--vault", "/v"}, "no command (kiv --help lists them)"},
  };
  for (const Refused& r : refused) {
    auto result = parse_cli_arguments(r.arguments);
    ASSERT_FALSE(result) << r.message;
    EXPECT_EQ(result.error().message, r.message);
  }
}

}  // namespace
}  // namespace kiv::cli
