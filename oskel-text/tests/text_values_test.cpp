// The text subsystem's pure rules: keys, run normalisation, settings and
// family lists, tab stops, pills, fallback segments, case transforms.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "oskel-text/cached_layout.h"
#include "oskel-text/font_discovery.h"
#include "oskel-text/font_tables.h"
#include "oskel-text/layout_build.h"
#include "oskel-text/layout_hasher.h"
#include "oskel-text/style_settings.h"
#include "oskel-text/text_system.h"
#include "oskel-text/text_transform.h"

namespace oskel {
namespace {

// Makes a run over the half-open byte range [a, b) and leaves every other field at its default, so
// a test sets only the attribute it is about. The order of a and b is not checked; one test passes
// 7, 3 on purpose.
StyleRun run(uint32_t a, uint32_t b) {
  StyleRun r;
  r.start = a;
  r.end = b;
  return r;
}

constexpr Color kRed{1, 0, 0, 1};
constexpr Color kBlue{0, 0, 1, 1};

// The three costs fit 2048 plus 64 per unit: 10 gives 640 + 2048 = 2688. 67108831 gives
// 4294967232, the last multiple of 64 below 2^32, and one unit more would reach 2^32 exactly, so
// the result stops at the largest 32-bit value instead of wrapping to 0.
TEST(TextKeys, CostSaturatesAndKeysIgnoreColours) {
  EXPECT_EQ(layout_cost(10), 2688u);
  EXPECT_EQ(layout_cost(67108832), 4294967295u);
  EXPECT_EQ(layout_cost(67108831), 4294967295u - 63);
  TextStyle style;
  StyleRun a = run(0, 3), b = run(0, 3);
  b.color = kRed;
  // The runs differ only in colour and must share a key: colour moves no glyph, so a recoloured
  // text can find the layout it already has.
  EXPECT_EQ(text_layout_cache_key("abc", {a}, style, 1),
            text_layout_cache_key("abc", {b}, style, 1));
  EXPECT_NE(text_layout_cache_key("abc", {a}, style, 1),
            text_layout_cache_key("abc", {a}, style, 2));
  // Strings of every length class hash to distinct, stable values.
  std::set<uint64_t> seen;
  // The lengths are 0, 1, 2, 4, 8, 17 and 100 bytes. insert reports false for a value already in
  // the set, so two strings with one hash fail here, the empty string included.
  for (const std::string& s : std::vector<std::string>{
           "", "a", "ab", "abcd", "abcdefgh", "abcdefghijklmnopq", std::string(100, 'x')}) {
    LayoutHasher h;
    h.write_str(s);
    EXPECT_TRUE(seen.insert(h.finish()).second) << s;
  }
  // Two separate hashers fed the same value must agree. A seed that differed per hasher would make
  // each lookup miss.
  LayoutHasher h1, h2;
  h1.write_u64(7);
  h2.write_u64(7);
  EXPECT_EQ(h1.finish(), h2.finish());
}

// Runs are cut at every start and end, and each piece takes the attributes of all runs over it.
// Bold [0, 5) and red [3, 8) give [0, 3) bold, [3, 5) bold and red, and [5, 8) red with no weight
// set.
TEST(StyleRuns, NormalisationComposesOverlaps) {
  StyleRun bold = run(0, 5);
  bold.weight = 700;
  StyleRun red = run(3, 8);
  red.color = kRed;
  auto out = normalize_style_runs({bold, red});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].end, 3u);
  EXPECT_EQ(out[1].weight, 700.0f);
  EXPECT_EQ(out[1].color, kRed);
  EXPECT_FALSE(out[2].weight);

  StyleRun blue = run(3, 8);
  blue.color = kBlue;
  // Where two runs over the same range set the same attribute, the later one in the list wins, so
  // the order of the input carries meaning and must survive any sorting.
  EXPECT_EQ(normalize_style_runs({red, blue}).at(0).color, kBlue);
  EXPECT_EQ(normalize_style_runs({blue, red}).at(0).color, kRed);

  StyleRun italic = run(0, 4), mono = run(2, 6);
  italic.italic = true;
  mono.monospace = true;
  out = normalize_style_runs({italic, mono});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_TRUE(out[1].italic && out[1].monospace);
}

// Runs that arrive sorted and without overlap come back as they are, even when neighbours are
// equal. Callers therefore cannot count on the fewest possible runs.
TEST(StyleRuns, TouchingEqualRunsMergeOnlyOffTheFastPath) {
  StyleRun a = run(0, 2), b = run(2, 4), c = run(10, 12);
  a.color = b.color = c.color = kRed;
  EXPECT_EQ(normalize_style_runs({a, b}).size(), 2u);  // fast path keeps both
  // Out of order, the same runs take the composing path: [2, 4) and [0, 2) become one run [0, 4),
  // while the equal run at [10, 12) stays apart because of the gap.
  auto out = normalize_style_runs({c, b, a});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].start, 0u);
  EXPECT_EQ(out[0].end, 4u);
  // An empty range and a reversed one both vanish, so code after normalisation never meets a run
  // with start at or past end.
  EXPECT_TRUE(normalize_style_runs({run(5, 5), run(7, 3)}).empty());

  StyleRun wide = run(0, 10), narrow = run(2, 5);
  wide.background = kRed;
  wide.background_radius = 4;
  narrow.background = kBlue;
  narrow.background_radius = 0;
  // The radius goes with its background. The pieces are [0, 2), [2, 5) and [5, 10); the middle one
  // takes the narrow run's radius of 0, which must count as a value and not as "unset", or the 4
  // beneath would show through.
  out = normalize_style_runs({wide, narrow});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].background_radius, 0.0f);
  EXPECT_EQ(out[2].background_radius, 4.0f);
}

TEST(StyleRuns, ColouredPillsRecolourTheirText) {
  StyleRun grey = run(0, 10);
  grey.color = Color{0.5f, 0.5f, 0.5f, 1};
  PillSpan pill;
  pill.start = 2;
  pill.end = 4;
  // Without has_color the pill leaves the grey run whole; the flag decides, not what the colour
  // field holds. With it, the run is cut into [0, 2), [2, 4) and [4, 10), and the middle piece
  // takes the pill's colour.
  EXPECT_EQ(style_runs_with_pills({grey}, {pill}).size(), 1u);
  pill.has_color = true;
  pill.color = kBlue;
  auto out = style_runs_with_pills({grey}, {pill});
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[1].color, kBlue);
}

// By default the font size is added as an opsz setting after the written ones, here 13. An opsz in
// the text wins over it, the mode None adds nothing, and neither does a Fixed size of 0.
TEST(Settings, VariationsTakeTheOpticalSize) {
  TextStyle s;
  s.variation_text = "\"wght\" 500";
  auto v = variation_settings_for_size(s, 13);
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1].tag, font_tag("opsz"));
  EXPECT_EQ(v[1].value, 13.0f);
  s.variation_text = "\"wght\" 500, \"opsz\" 20";
  EXPECT_EQ(variation_settings_for_size(s, 13).at(1).value, 20.0f);
  s.variation_text = "\"wght\" 500";
  s.optical_size_mode = OpticalSizeMode::None;
  EXPECT_EQ(variation_settings_for_size(s, 13).size(), 1u);
  s.optical_size_mode = OpticalSizeMode::Fixed;
  s.optical_size = 0;
  EXPECT_EQ(variation_settings_for_size(s, 13).size(), 1u);
  // Both tags of the second list are already in the first, so nothing is added. Appending without
  // that test would give 4 settings, with two values for one tag.
  auto merged = merge_missing_settings({{font_tag("wght"), 500}, {font_tag("opsz"), 13}},
                                       {{font_tag("wght"), 650}, {font_tag("opsz"), 9}});
  EXPECT_EQ(merged.size(), 2u);
}

// The trak entry is not passed on as a font feature; it is taken out of the list and turned into
// tracking_on, with removed_trak noting that it was there. Both "off" and 0 read as the value 0.
TEST(Settings, FeaturesTakeOutTheTrackingSwitch) {
  auto f = parse_features("\"trak\" off, \"liga\" 0");
  EXPECT_FALSE(f.tracking_on);
  ASSERT_EQ(f.features.size(), 1u);
  EXPECT_EQ(f.features[0].tag, font_tag("liga"));
  EXPECT_EQ(f.features[0].value, 0);
  f = parse_features("\"trak\" 1");
  EXPECT_TRUE(f.tracking_on && f.removed_trak && f.features.empty());
  // 70000 does not fit in 16 bits, so that entry alone is dropped and salt moves up to index 1. A
  // bare tag such as tnum is kept.
  f = parse_features("\"tnum\", \"ss01\" 70000, \"salt\" 2");
  ASSERT_EQ(f.features.size(), 2u);
  EXPECT_EQ(f.features[1].value, 2);
}

// ui-monospace is replaced in place by the system's names, and the two extra lists go last: one
// name, SF Mono, Menlo, Consolas, the generic monospace, A and B make 7 entries. The context's own
// list is not added here.
TEST(Families, StackReplacesUiMonospace) {
  FamilyContext cx{{"DejaVu Sans Mono"}, "Inter"};
  FamilyList list =
      family_stack("ui-monospace, SF Mono, Menlo, Consolas, monospace", cx, {"A"}, {"B"});
  ASSERT_EQ(list.size(), 7u);
  EXPECT_EQ(list[0].name, "DejaVu Sans Mono");
  EXPECT_EQ(list[3].name, "Consolas");
  EXPECT_EQ(list[4].generic, GenericFamily::Monospace);
  EXPECT_EQ(list[6].name, "B");
  FamilyContext none{{}, "\"Fallback Face\", serif"};
  // With no system names and no extra families, the context's own list does enter the stack, and
  // its quoted name loses the quotes.
  list = family_stack("ui-monospace, monospace", none, {}, {});
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(list[1].name, "Fallback Face");
  // Generic names such as system-ui are left out, as they name no family that could be looked up.
  EXPECT_EQ(named_families("system-ui, Inter", none), std::vector<std::string>{"Inter"});
  // Runs of spaces do not split a name, and the piece with the unclosed quote yields no family, so
  // three pieces give two.
  EXPECT_EQ(parse_family_list("'DejaVu Sans',  Noto   Sans , \"bad").size(), 2u);
}

// A stop is the tab's byte offset and the columns up to the next multiple of 4. After "a" the tab
// stands at column 1 and takes 3; after "abcd" it stands at column 4 and takes a full 4, never 0.
TEST(Tabs, StopsCountColumnsInMonospaceText) {
  TextStyle mono;
  mono.family.kind = FamilyKind::Monospace;
  EXPECT_EQ(find_tab_stops("a\tb", mono, {}), (std::vector<TabStop>{{1, 3}}));
  EXPECT_EQ(find_tab_stops("abcd\te", mono, {}), (std::vector<TabStop>{{4, 4}}));
  // Columns restart after a line feed while offsets do not: the tab is at byte 4 but in column 1
  // of its line.
  EXPECT_EQ(find_tab_stops("ab\nc\td", mono, {}), (std::vector<TabStop>{{4, 3}}));
  EXPECT_TRUE(find_tab_stops("a\tb", TextStyle{}, {}).empty());
  StyleRun code = run(2, 5);
  code.monospace = true;
  // Only "y" counts as a column, since the run starts at byte 2: the tab is in column 1 and takes
  // 3. Counting "x " as well would put it in column 3 and give 1.
  EXPECT_EQ(find_tab_stops("x y\tz", TextStyle{}, {code}), (std::vector<TabStop>{{3, 3}}));
}

TEST(Pills, ExtentsPadAndSkipBadRanges) {
  PillSpan icon;
  icon.handle = 7;
  icon.start = 0;
  icon.end = 3;
  PillSpan over_break;
  over_break.start = 2;
  over_break.end = 6;
  PillSpan past_end;
  past_end.start = 6;
  past_end.end = 40;
  // The text is 8 bytes with its line feed at 3. The second pill, [2, 6), crosses that line feed
  // and gets no extent, while the third keeps its start and has its end cut from 40 to 8.
  auto out = pill_extents({icon, over_break, past_end}, "abc\ndefg", pill_metrics(10), 2);
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].lead, 35u);
  EXPECT_EQ(out[0].trail, 10u);
  // The id is the pill's index in the list passed in, not in the result, so it still leads to the
  // right pill after one was skipped.
  EXPECT_EQ(out[1].id, 2u);
  EXPECT_EQ(out[1].end, 8u);
}

TEST(Fallback, SegmentsForEmojiAndMathsLetters) {
  EXPECT_TRUE(detect_fallback_segments("plain").empty());
  // Offsets are in bytes: the heart and its variation selector take 3 each, so the segment after
  // "a" is [1, 7). The selector must stay with its base, or the two would be shaped in different
  // fonts. The last member is the kind, 1 for emoji and 0 for maths letters.
  EXPECT_EQ(detect_fallback_segments("a\u2764\uFE0Fb"), (std::vector<FallbackSegment>{{1, 7, 1}}));
  EXPECT_EQ(detect_fallback_segments("\u2764\uFE0F\u2764\uFE0F"),
            (std::vector<FallbackSegment>{{0, 12, 1}}));
  // The superscript two is no maths letter and ends the segment at byte 3, whereas two maths
  // letters in a row share one segment.
  EXPECT_EQ(detect_fallback_segments("\u211D\u00B2"), (std::vector<FallbackSegment>{{0, 3, 0}}));
  EXPECT_EQ(detect_fallback_segments("\u211D\u2115"), (std::vector<FallbackSegment>{{0, 6, 0}}));
}

TEST(Discovery, KeysAndFragmentOrder) {
  // The key is the file name in lower case without spaces and dots; the hyphen stays. Names with
  // another extension, or a path that ends in a slash, have no key.
  EXPECT_EQ(font_file_key("/x/NotoSansCJK-Regular.TTC"), "notosanscjk-regularttc");
  EXPECT_EQ(font_file_key("DejaVu Sans Mono.TTF"), "dejavusansmonottf");
  EXPECT_FALSE(font_file_key("font.woff2"));
  EXPECT_FALSE(font_file_key("/x/"));
  std::vector<InstalledFontFile> files{{"liberationmono-regularttf", "/l.ttf"},
                                       {"dejavusansmonottf", "/d.ttf"}};
  // The result follows the order of the wanted fragments, not that of the files, so the list of
  // fragments sets the preference.
  EXPECT_EQ(find_font_files(files, {"dejavusansmono", "liberationmono"}),
            (std::vector<std::string>{"/d.ttf", "/l.ttf"}));
  auto m = parse_monospace_match("DejaVu Sans Mono\n/usr/share/fonts/d.ttf\n");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->family, "DejaVu Sans Mono");
  EXPECT_EQ(m->path, "/usr/share/fonts/d.ttf");
  EXPECT_FALSE(parse_monospace_match("DejaVu Sans Mono"));
  EXPECT_FALSE(parse_monospace_match("\n/x"));
}

TEST(Discovery, WalksFoldersThenFcListWithoutDuplicates) {
  // The process id keeps test processes that run side by side out of each other's folders.
  std::string root = testing::TempDir() + "/fonts-" + std::to_string(getpid());
  std::filesystem::create_directories(root + "/share/fonts/sub");
  std::ofstream(root + "/share/fonts/sub/A Font.ttf") << "x";
  std::ofstream(root + "/share/fonts/readme.txt") << "x";
  FontScanInputs in;
  // The empty entries around the colons must be skipped; read as paths they would name some other
  // folder. The missing fc-list is no error either: what the folder walk found is still returned.
  in.xdg_data_dirs = ":" + root + "/share:";
  in.fc_list = "/nonexistent/fc-list";
  auto files = scan_font_files(in);
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(files[0].key, "afontttf");
  std::filesystem::remove_all(root);
}

// A scratch folder tree for the font scan, removed afterwards.
struct FontTree {
  std::string root = testing::TempDir() + "/font-tree-" + std::to_string(getpid());
  FontTree() { std::filesystem::create_directories(root); }
  ~FontTree() { std::filesystem::remove_all(root); }
  // A copy would delete the same folder a second time, possibly while the other object still uses
  // it.
  FontTree(const FontTree&) = delete;
  FontTree& operator=(const FontTree&) = delete;
  // Makes the parent folders first, since ofstream does not create them. The content is one letter
  // and no font, which is enough for a scan that goes by names.
  std::string file(const std::string& relative) const {
    const std::string path = root + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << "x";
    return path;
  }
  // A stand-in for fc-list that prints `lines`, one a line.
  std::string fc_list(const std::vector<std::string>& lines) const {
    const std::string path = root + "/fc-list";
    std::ofstream out(path);
    out << "#!/bin/sh\n";
    // Each line stands in single quotes for the shell, so spaces are fine but a line with a single
    // quote in it would break the script.
    for (const std::string& line : lines) out << "echo '" << line << "'\n";
    // The script must be closed before it is run: the text may still sit in the stream's buffer,
    // and Linux refuses to execute a file that is open for writing.
    out.close();
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
  }
};

std::vector<std::string> paths_of(const std::vector<InstalledFontFile>& files) {
  std::vector<std::string> out;
  for (const InstalledFontFile& f : files) out.push_back(f.path);
  return out;
}

TEST(Discovery, SystemFoldersComeFirstAndFcListAddsOnlyNewPaths) {
  FontTree tree;
  const std::string user = tree.file("home/.local/share/fonts/User.ttf");
  const std::string dot = tree.file("home/.fonts/Dot.otf");
  const std::string system = tree.file("share/fonts/System.ttc");
  const std::string elsewhere = tree.file("opt/Extra.ttf");
  // The same file through a second path text (a link) counts as another.
  const std::string link = tree.root + "/share/fonts/Linked.ttf";
  std::filesystem::create_symlink(elsewhere, link);
  FontScanInputs in;
  in.home = tree.root + "/home";
  in.xdg_data_dirs = tree.root + "/share";
  // Of the four lines only one adds a path: system was found by the folder walk, notes.txt is no
  // font, and elsewhere comes twice but is kept once.
  in.fc_list = tree.fc_list({system, elsewhere, tree.root + "/opt/notes.txt", elsewhere});
  const std::vector<InstalledFontFile> files = scan_font_files(in);
  // The last folder of the list is walked first; fc-list's lines follow,
  // each path once.
  std::vector<std::string> paths = paths_of(files);
  ASSERT_EQ(paths.size(), 5u);
  // Compared as a set, because the order in which a directory lists its entries is not specified.
  EXPECT_EQ(std::set<std::string>(paths.begin(), paths.begin() + 2),
            (std::set<std::string>{system, link}));
  EXPECT_EQ(std::vector<std::string>(paths.begin() + 2, paths.end()),
            (std::vector<std::string>{dot, user, elsewhere}));
  EXPECT_EQ(files[2].key, "dototf");
}

TEST(Discovery, DataHomeAndUnsetHome) {
  FontTree tree;
  const std::string data_home = tree.file("data/fonts/A.ttf");
  tree.file("home/.local/share/fonts/B.ttf");
  FontScanInputs in;
  in.xdg_data_home = tree.root + "/data";
  in.xdg_data_dirs = "";  // set but empty: no system folders
  in.fc_list = "/nonexistent/fc-list";
  // The data home is read even though home is unset. B.ttf lies under a home folder the scan was
  // never given, so it must not appear.
  EXPECT_EQ(paths_of(scan_font_files(in)), (std::vector<std::string>{data_home}));
  // Without HOME and XDG_DATA_HOME no user folder is read.
  in.xdg_data_home.reset();
  EXPECT_TRUE(scan_font_files(in).empty());
}

TEST(Discovery, MonospaceMatchTakesTheFirstLineAndTheTrimmedRest) {
  const auto m = parse_monospace_match("Mono Family\n  /f/m.ttf \n");
  ASSERT_TRUE(m);
  EXPECT_EQ(m->family, "Mono Family");
  EXPECT_EQ(m->path, "/f/m.ttf");
  EXPECT_FALSE(parse_monospace_match("Mono Family\n"));
  // The byte 0xff never occurs in UTF-8, so the family name is invalid and the whole match is
  // refused.
  EXPECT_FALSE(parse_monospace_match("Mono\xff\n/f/m.ttf"));
}

TEST(Discovery, RegisteringAFileTwiceRegistersItOnce) {
  std::unique_ptr<TextSystem> ts = text_system_new({}, "Inter", "Inter");
  const std::string font = std::string(KIV_TEST_DATA) + "/fonts/hint.ttf";
  const std::string missing = "/nonexistent/Missing.ttf";
  const size_t families = ts->font_context.collection.family_count();
  const std::vector<uint32_t> first = register_font_files(*ts, {missing, font}, 2);
  ASSERT_EQ(first.size(), 1u);
  // Family ids are handed out in sequence, so the count before registering is the id of the next
  // family.
  EXPECT_EQ(first[0], families);  // the one family the file added
  const std::vector<uint32_t> again = register_font_files(*ts, {font, font}, 8);
  EXPECT_EQ(again, first);
  EXPECT_EQ(ts->font_context.collection.family_count(), families + 1);
  // A path that could not be read is recorded too, with no families. at() throws if the entry is
  // absent, so this checks the record itself and not just an empty result.
  EXPECT_TRUE(ts->font_files.at(missing).empty());
  // The limit counts paths.
  EXPECT_TRUE(register_font_files(*ts, {missing, font}, 1).empty());
}

TEST(Fallback, StacksBySegmentKindAndMonospaceRuns) {
  std::unique_ptr<TextSystem> ts = text_system_new({}, "Inter", "Inter");
  // Both records are filled in by hand, so the stacks do not depend on the fonts installed on the
  // machine.
  ts->emoji_family = "Emoji Face";
  ts->maths_symbol_families = std::vector<std::string>{"Maths Face"};
  const FamilyList families{FamilyEntry::named("Body")};
  const FamilyList mono{FamilyEntry::named("Code")};
  StyleRun code = run(10, 20);
  code.monospace = true;
  const std::vector<FallbackSegment> segments{
      FallbackSegment::of(FallbackKind::maths_letters, 0, 3),
      FallbackSegment::of(FallbackKind::maths_letters, 12, 15),
      FallbackSegment::of(FallbackKind::emoji, 4, 10),
      FallbackSegment::of(FallbackKind::maths_letters, 30, 33)};
  // A slot stands for a pair of segment kind and run family, so the first and last maths segments
  // share slot 0. The emoji segment [4, 10) ends where the code run begins and therefore takes
  // Body, not Code.
  auto [ranges, stacks] = build_fallback_stacks(*ts, segments, {code}, families, mono);
  ASSERT_EQ(ranges.size(), 4u);
  EXPECT_EQ(ranges[0].slot, 0u);
  EXPECT_EQ(ranges[1].slot, 1u);  // inside the monospace run
  EXPECT_EQ(ranges[2].slot, 2u);
  EXPECT_EQ(ranges[3].slot, 0u);
  ASSERT_TRUE(stacks[1]);
  // The special family goes in front and the run's own families follow, so characters it lacks
  // still find a glyph.
  EXPECT_EQ(*stacks[1], (FamilyList{FamilyEntry::named("Maths Face"), FamilyEntry::named("Code")}));
  EXPECT_EQ(*stacks[2], (FamilyList{FamilyEntry::named("Emoji Face"), FamilyEntry::named("Body")}));
  // No range refers to slot 3, so it holds no stack; check a slot before reading it.
  EXPECT_FALSE(stacks[3]);
  // Without an emoji family the emoji segment keeps the runs' families.
  ts->emoji_family.reset();
  // An empty list means "looked up, none found" and differs from an unset one, so the maths
  // segments are left out as well.
  ts->maths_symbol_families = std::vector<std::string>{};
  EXPECT_TRUE(build_fallback_stacks(*ts, segments, {code}, families, mono).first.empty());
}

TEST(Fallback, AsciiTextRegistersNoScript) {
  std::unique_ptr<TextSystem> ts = text_system_new({}, "Inter", "Inter");
  TextLayoutRequest request;
  request.text = "plain words";
  cached_text_layout(*ts, request);
  EXPECT_EQ(ts->registered_scripts, 0u);
  // The maths families are looked up on first need: still unset after ASCII text, set once a maths
  // letter has been laid out.
  EXPECT_FALSE(ts->maths_symbol_families);
  request.text = "\u211D";
  cached_text_layout(*ts, request);
  EXPECT_EQ(ts->registered_scripts, 0u);
  EXPECT_TRUE(ts->maths_symbol_families);
}

TEST(Transform, UpperCaseMovesEveryRangeTable) {
  ElementText t;
  t.text = "stra\u00DFe x";  // the sharp s is bytes [4, 6)
  t.runs = {run(4, 6)};
  t.links = {TextSpan{"", std::nullopt, "link", 5, 9}};
  t.range_pairs = {{0, 5}};
  t.strike_spans = {StrikeSpan{1, 7, std::nullopt}};
  TextDecoration box;
  box.start = 7;
  box.end = 20;
  t.decorations = {box};
  t.transform = TextTransform::Upper;
  t.precomputed_key_valid = true;
  // The sharp s takes 2 bytes and so does its upper form SS, so the text keeps its 9 bytes and
  // offsets on character boundaries do not move. Only offsets inside the letter or past the end
  // show the mapping at work.
  merge_span_boundaries(t);
  EXPECT_EQ(t.text, "STRASSE X");
  EXPECT_EQ(t.runs[0].start, 4u);
  EXPECT_EQ(t.runs[0].end, 6u);
  // A start inside the sharp s goes to its shown start, an end inside it
  // after its shown form; past the end goes to the shown length.
  EXPECT_EQ(t.links[0].start, 4u);
  EXPECT_EQ(t.range_pairs[0], (std::pair<uint32_t, uint32_t>{0, 6}));
  EXPECT_EQ(t.strike_spans[0].end, 7u);
  EXPECT_EQ(t.decorations[0].end, 9u);
  // A key computed from the old text would find the wrong layout, so it must be marked invalid
  // once the text changes.
  EXPECT_FALSE(t.precomputed_key_valid);
  ASSERT_TRUE(t.source);
  EXPECT_EQ(t.source->text, "stra\u00DFe x");
  EXPECT_EQ(t.source->offset_map.back(), (std::pair<uint32_t, uint32_t>{9, 9}));

  // Switched back to no transform, the old offset map goes.
  t.transform = TextTransform::None;
  merge_span_boundaries(t);
  EXPECT_FALSE(t.source);

  ElementText empty;
  empty.transform = TextTransform::Upper;
  empty.runs = {run(0, 3)};
  merge_span_boundaries(empty);
  EXPECT_EQ(empty.text, "");
  ASSERT_TRUE(empty.source);
  // The map ends with an entry for the end of the text, so even an empty text has one. The run's
  // end of 3 lies past it and becomes 0.
  EXPECT_EQ(empty.source->offset_map.size(), 1u);
  EXPECT_EQ(empty.runs[0].end, 0u);

  auto [lower, map] = case_transform("\u0130x", TextTransform::Lower);
  EXPECT_EQ(lower.size(), 4u);
  EXPECT_EQ(map[1], (std::pair<uint32_t, uint32_t>{2, 3}));
  EXPECT_EQ(case_transform("\u00B5", TextTransform::Upper).first, "\u039C");
  // A capital sigma at the end of a word has its own lower form, so letters cannot be converted
  // one by one without their neighbours.
  EXPECT_EQ(case_transform("\u039F\u03A3", TextTransform::Lower).first,
            "\u03BF\u03C2");  // final sigma
}

TEST(Transform, SecureTextIsLeftAloneAndSpansCutRuns) {
  ElementText secret;
  secret.text = "secret";
  secret.secure = true;
  secret.transform = TextTransform::Upper;
  secret.runs = {run(0, 6)};
  secret.border_spans = {BorderSpan{2, 4, {}, 1}};
  secret.source = TextSource{"earlier", {{0, 0}, {7, 7}}};
  // For secure text the transform is reset, the earlier source is dropped and the runs are not
  // even cut at the border span.
  merge_span_boundaries(secret);
  EXPECT_EQ(secret.text, "secret");
  EXPECT_EQ(secret.transform, TextTransform::None);
  EXPECT_EQ(secret.runs.size(), 1u);
  EXPECT_FALSE(secret.source);

  ElementText plain;
  plain.text = "0123456789";
  plain.runs = {run(0, 10)};
  plain.border_spans = {BorderSpan{3, 6, {}, 1}};
  merge_span_boundaries(plain);
  // The border span [3, 6) cuts the run into [0, 3), [3, 6) and [6, 10), so each piece lies wholly
  // inside or outside the border.
  ASSERT_EQ(plain.runs.size(), 3u);
  EXPECT_EQ(plain.runs[1].start, 3u);
  EXPECT_EQ(plain.runs[2].start, 6u);
  EXPECT_EQ(plain.text, "0123456789");
  EXPECT_FALSE(plain.source);
  // A span with the run's own ends, or one beyond it, cuts nothing; cutting there would leave
  // empty runs.
  EXPECT_EQ(cut_runs_at_spans({run(0, 10)}, {BorderSpan{0, 10, {}, 1}}).size(), 1u);
  EXPECT_EQ(cut_runs_at_spans({run(0, 10)}, {BorderSpan{12, 20, {}, 1}}).size(), 1u);
}

TEST(Tracking, CurveEvaluationAndSpacing) {
  TrackingCurve c{{{9, 20}, {12, 8}}, 1000};
  // Halfway between the points (9, 20) and (12, 8) the value is 14. Outside them the nearest
  // point's value holds; the line is not extended.
  EXPECT_FLOAT_EQ(tracking_at(c, 10.5f), 14);
  EXPECT_FLOAT_EQ(tracking_at(c, 6), 20);
  EXPECT_FLOAT_EQ(tracking_at(c, 20), 8);
  TrackingParams p{1, std::nullopt, 12, 0, true};
  EXPECT_FLOAT_EQ(tracking_letter_spacing(p, &c, 12), 0);
  p.scale = 2;
  p.font_size = 10.5f;
  // The spacing is the wanted tracking less the one the curve gives at the scaled size, over the
  // 1000 units, times the size. Wanted at 10.5 is 14, at 21 it is 8, so 6 / 1000 * 10.5 = 0.063.
  // At scale 1 both are equal and the result is 0.
  EXPECT_NEAR(tracking_letter_spacing(p, &c, 10.5f), 0.063f, 1e-6);
  TrackingParams off{1, std::nullopt, 12, 0, false};
  // With tracking off the wanted value is 0, so the curve's 8 at size 12 has to be cancelled: -8 /
  // 1000 * 12 = -0.096. Without a curve there is nothing to cancel.
  EXPECT_NEAR(tracking_letter_spacing(off, &c, 12), -0.096f, 1e-6);
  EXPECT_EQ(tracking_letter_spacing(off, nullptr, 12), 0);
  // A fixed optical size: the base size reads the wanted tracking at the
  // optical size itself, a run at twice the base size at twice it.
  TrackingParams optical{1, 10.5f, 12, 0, true};
  EXPECT_NEAR(tracking_letter_spacing(optical, &c, 12), 12 * (14 - 8) / 1000.0f, 1e-6);
  TrackingParams small{1, 4.5f, 9, 0, true};
  // The run is twice the base size of 9, so the wanted value is read at 2 * 4.5 = 9, which is 20,
  // and the curve at 18 gives 8.
  EXPECT_NEAR(tracking_letter_spacing(small, &c, 18), 18 * (20 - 8) / 1000.0f, 1e-6);
}

}  // namespace
}  // namespace oskel
