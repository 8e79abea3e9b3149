/*
 * Tests reading files that may be replaced by something else: regular files are returned whole,
 * while FIFOs, devices, folders, oversized files and, on request, symbolic links are refused with
 * an exact error. The same table is run through reading and opening, so both must apply identical
 * rules.
 */
#include "base/file_read.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "testkit_temp_folder/temp_folder.h"

namespace kiv {
namespace {

namespace fs = std::filesystem;

// One path that must be refused, with the options used and the exact error expected; `what` names
// the case in failure output.
struct Refusal {
  const char* what;
  fs::path path;
  FileReadOptions options;
  ErrorKind kind;
  const char* message;
};

// Whatever stands in the file's place, the read answers at once: FIFOs and
// devices used to block or stream without end.
TEST(FileRead, ReadsRegularFilesAndRefusesEverythingElseAtOnce) {
  const testkit::TempFolder temp;
  const fs::path note = temp.write("note.md", "hello\n");
  EXPECT_EQ(read_regular_file(note).value(), "hello\n");
  EXPECT_EQ(read_regular_file(temp.write("empty", "")).value(), "");

  const fs::path fifo = temp.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link = temp.path() / "link";
  fs::create_symlink(note, link);
  const fs::path zero = temp.path() / "zero";
  // Reached through a link that is followed, so the check must look at the target and not at the
  // link.
  fs::create_symlink("/dev/zero", zero);
  const fs::path big = temp.write("big", std::string(2 << 20, 'x'));
  const fs::path sparse = temp.write("sparse", "x");
  // Sets the size to 8 GiB while writing hardly any data. The refusal has to come from the
  // reported size, before the content is read.
  fs::resize_file(sparse, 8ull << 30);

  EXPECT_EQ(read_regular_file(link).value(), "hello\n");
  // The limit is inclusive: a file of exactly 2 MiB passes with max_bytes of 2 MiB.
  EXPECT_EQ(read_regular_file(big, {.max_bytes = 2 << 20}).value().size(), 2u << 20);
  const Refusal refusals[] = {
      {"missing", temp.path() / "missing", {}, ErrorKind::not_found, "No such file or directory"},
      {"FIFO", fifo, {}, ErrorKind::invalid_input, "not a regular file"},
      {"device", zero, {}, ErrorKind::invalid_input, "not a regular file"},
      {"folder", temp.path(), {}, ErrorKind::invalid_input, "not a regular file"},
      {"refused link",
       link,
       {.follow_links = false},
       ErrorKind::invalid_input,
       "not a regular file (a symbolic link)"},
      {"over the limit",
       big,
       {.max_bytes = 1 << 20},
       ErrorKind::invalid_input,
       "larger than 1 MiB"},
      {"8 GB sparse", sparse, {}, ErrorKind::invalid_input, "larger than 64 MiB"},
  };
  for (const Refusal& r : refusals) {
    const Result<std::string> read = read_regular_file(r.path, r.options);
    ASSERT_FALSE(read) << r.what;
    EXPECT_EQ(read.error(), (Error{r.kind, r.message})) << r.what;
    const Result<UniqueFd> opened = open_regular_file(r.path, r.options);
    ASSERT_FALSE(opened) << r.what;
    EXPECT_EQ(opened.error(), read.error()) << r.what;
  }
  // Refusing links must not refuse a plain file.
  EXPECT_TRUE(open_regular_file(note, {.follow_links = false}));

  // With a folder descriptor the name is looked up inside that folder, and the same refusal of a
  // FIFO applies.
  UniqueFd folder(::open(temp.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  EXPECT_EQ(read_regular_file_at(folder.get(), "note.md").value(), "hello\n");
  EXPECT_EQ(read_regular_file_at(folder.get(), "fifo").error().message, "not a regular file");
}

}  // namespace
}  // namespace kiv
