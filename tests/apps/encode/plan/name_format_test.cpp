/*
 * Tests how outputs are named from a format string such as "{album}/{track:02} {title}".
 * CheckNameFormat returns "" for a usable format or a reason. FormatName fills each
 * {field|alternative|text} from a NameFields map, makes each component safe and appends the
 * extension. SafeNameComponent makes one folder or file name safe and cuts it to 255 bytes with
 * its suffix. FieldsFromTags derives the fields from tag properties and the source path, and
 * NameFromTags names a list of TreeFile entries and refuses every entry that would share a name.
 */
#include "apps/encode/plan/name_format.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "apps/encode/plan/named_outputs.h"
#include "platform/unicode.h"
#include "platform/utf8_path.h"
#include "tests/support/temp_folder.h"

namespace orvane::encode {
namespace {

// One case: the input format or value, the expected output or a part of the expected reason, and
// the text shown on failure.
struct Row {
  std::string input;
  std::string expected;
  const char* why;
};

// kAlbum has no disctotal, so the rows can show what a missing field gives, with and without
// fallbacks.
const NameFields kAlbum = {{"albumartist", "Alpha Artist"}, {"artist", "Guest"}, {"album", "First Light"},
                           {"title", "Dawn"}, {"track", "3"}, {"tracktotal", "12"}, {"disc", "1"},
                           {"year", "2001"}, {"genre", "Rock"}, {"ext", "flac"}};

TEST(NameFormat, FormatsFieldsFallbacksAndPadding) {
  const Row rows[] = {
      {"{albumartist}/{album}/{track:02} {title}", "Alpha Artist/First Light/03 Dawn.mp3", "the usual layout"},
      {"{track:03}-{tracktotal:03}", "003-012.mp3", "padding to three"},
      {"{track:01}", "3.mp3", "a width the number has already"},
      {"{disctotal|disc}", "1.mp3", "the first alternative has no value"},
      {"{disctotal}-{title}", "-Dawn.mp3", "a missing field with no fallback gives nothing"},
      {"{disctotal|Unknown Discs}", "Unknown Discs.mp3", "text as the last alternative"},
      {"{album|Unknown Album}", "First Light.mp3", "text unused when the field has a value"},
      {"{disctotal|}x", "x.mp3", "an empty text alternative"},
      {"{year} - {album} ({ext})", "2001 - First Light (flac).mp3", "year and the source's extension"},
      {"{{{title}}}", "{Dawn}.mp3", "doubled braces stand for braces"},
      {"{genre}/{title:02}", "Rock/Dawn.mp3", "padding leaves text alone"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // Each format must pass the check before it is formatted, so a format that is refused fails
    // its row here.
    ASSERT_EQ(CheckNameFormat(row.input), "");
    EXPECT_EQ(FormatName(row.input, kAlbum, ".mp3"), row.expected);
  }
}

TEST(NameFormat, MissingFieldsGiveSafeNames) {
  // With no fields at all, each component made only of missing fields becomes "_".
  const NameFields none;
  const Row rows[] = {
      {"{albumartist}/{album}/{track:02} {title}", "_/_/_.mp3", "nothing known: every component is '_'"},
      {"{albumartist|artist|Unknown Artist}/{title}", "Unknown Artist/_.mp3", "the text after two fields"},
      {"{track:02} {title}", "_.mp3", "the blank between two missing fields goes"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    ASSERT_EQ(CheckNameFormat(row.input), "");
    EXPECT_EQ(FormatName(row.input, none, ".mp3"), row.expected);
  }
}

TEST(NameFormat, RefusesFormatsThatCannotName) {
  const Row rows[] = {
      {"", "needs a format", "empty"},
      {"{composer}", "is no field", "an unknown field"},
      {"{titel|artist}", "is no field", "a misspelt field before another is no text"},
      {"{title", "without its }", "an unclosed brace"},
      {"{title}}x}", "without its {", "a stray closing brace"},
      {"{track:2}", "pads with :0N", "padding without its zero"},
      {"{track:0}", "pads with :0N", "a zero width"},
      {"{track:099}", "pads with :0N", "too wide"},
      {"/{title}", "cannot start with a /", "an absolute name"},
      {"{album}//{title}", "empty folder", "an empty folder"},
      {"{album}/", "empty folder", "no file name"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // The check is called a second time only to print its message when the row fails.
    EXPECT_NE(CheckNameFormat(row.input).find(row.expected), std::string::npos) << CheckNameFormat(row.input);
  }
}

TEST(NameFormat, ValuesNeverMakeFoldersOrUnsafeNames) {
  const Row rows[] = {
      {"AC/DC", "AC_DC", "a slash in a value"},
      {"a\\b:c*d?e\"f<g>h|i", "a_b_c_d_e_f_g_h_i", "each character Windows refuses"},
      {std::string("tab\there\x01\x7f"), "tab_here__", "control characters"},
      {"Hello...", "Hello", "trailing dots"},
      {"  spaced  ", "spaced", "blanks at both ends"},
      {"..", "_", "a parent folder is never named"},
      {".hidden", "_hidden", "a leading dot would hide the file"},
      {"CON", "CON_", "a device name"},
      {"con.txt", "con_.txt", "a device name before an extension, any case"},
      {"LPT9", "LPT9_", "a numbered device"},
      {"COM0", "COM0", "COM0 is no device"},
      {"CONSOLE", "CONSOLE", "a longer name is no device"},
      {"nul ", "nul_", "a device name with a trailing blank"},
      {std::string("bad\xff" "byte"), "bad_byte", "broken UTF-8"},
      {"", "_", "nothing"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(SafeNameComponent(row.input), row.expected);
  }
  // The extension that follows counts: "CON.mp3" is a device on Windows too.
  EXPECT_EQ(SafeNameComponent("aux", ".mp3"), "aux_.mp3");
  const NameFields unsafe = {{"artist", "AC/DC"}, {"album", "../.."}, {"title", "NUL"}};
  // Each value stays one component. The slash in "AC/DC" and the slash in "../.." become '_', so
  // "../.." yields "_._" rather than climbing two folders.
  EXPECT_EQ(FormatName("{artist}/{album}/{title}", unsafe, ".mp3"), "AC_DC/_._/NUL_.mp3");
}

// At most 255 bytes are kept, including the suffix. In the four-byte row, 1 + 63 × 4 = 253 fits
// and a 64th character would reach 257. In the last row, 251 bytes are left beside ".mp3", which
// ends the cut after one blank, and that blank is dropped, giving 250 + 4.
TEST(NameFormat, CutsLongNamesAtACharacterBoundary) {
  const std::string euro = "\xe2\x82\xac";  // three bytes
  const struct {
    std::string input;
    std::string suffix;
    size_t bytes;
    const char* why;
  } rows[] = {
      {std::string(300, 'a'), "", 255, "ASCII cut at 255"},
      {std::string(300, 'a'), ".mp3", 255, "the extension counts"},
      // 251 bytes are left beside ".mp3": the 84th euro would end at byte
      // 252, so 83 fit.
      {[&] { std::string t; for (int i = 0; i < 90; ++i) t += euro; return t; }(), ".mp3", 83 * 3 + 4,
       "the cut falls inside a three-byte character"},
      {"x" + [&] { std::string t; for (int i = 0; i < 90; ++i) t += "\xf0\x9f\x8e\xb5"; return t; }(), "", 1 + 63 * 4,
       "inside a four-byte character"},
      {std::string(250, 'a') + "     bb", ".mp3", 250 + 4, "the blanks left at the cut go"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.why);
    const std::string safe = SafeNameComponent(row.input, row.suffix);
    EXPECT_EQ(safe.size(), row.bytes);
    // A cut inside a multi-byte character would leave broken UTF-8, so the result must be well
    // formed.
    EXPECT_TRUE(platform::IsWellFormedUtf8(safe));
    // The suffix must survive the cut whole, at the very end.
    EXPECT_EQ(safe.substr(safe.size() - row.suffix.size()), row.suffix);
  }
}

TEST(NameFormat, FieldsComeFromTheTags) {
  const id3v2::Properties tags = {{"ALBUMARTIST", {"Alpha Artist"}}, {"ARTIST", {"One", "Two"}},
                                  {"TRACKNUMBER", {"03/12"}}, {"DISCNUMBER", {"2"}},
                                  {"DISCTOTAL", {"3"}}, {"DATE", {"2001-05-03"}}};
  // The source path supplies ext, which keeps the case written in the path ("Flac") without its
  // dot.
  const NameFields fields = FieldsFromTags(tags, "lib/x/Song.Flac");
  const Row rows[] = {
      {"albumartist", "Alpha Artist", "as tagged"},
      {"artist", "One, Two", "several values joined"},
      {"track", "3", "the number before the slash, without its zero"},
      {"tracktotal", "12", "the total after the slash"},
      {"disc", "2", "a disc number"},
      {"disctotal", "3", "a total of its own"},
      {"year", "2001", "the year of a date"},
      {"ext", "Flac", "the extension as written, without its dot"},
      {"title", "", "no title"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    // at() throws for a missing key, so the title row also shows that title is present, with an
    // empty value.
    EXPECT_EQ(fields.at(row.input), row.expected);
  }
}

// Writes a FLAC-less input that TagLib still reads: a WAV with no tags.
void WriteWav(const std::string& path) {
  // A 44-byte header table, written followed by four zero bytes of sample data.
  const unsigned char header[44] = {'R', 'I', 'F', 'F', 36 + 4, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ',
                                    16, 0, 0, 0, 1, 0, 1, 0, 0x44, 0xAC, 0, 0, 0x88, 0x58, 1, 0, 2, 0, 16, 0,
                                    'd', 'a', 't', 'a', 4, 0, 0, 0};
  // FromUtf8 turns the UTF-8 name into a path, so names that are not ASCII open correctly.
  std::ofstream out(platform::FromUtf8(path), std::ios::binary);
  out.write(reinterpret_cast<const char*>(header), sizeof header);
  out.write("\0\0\0\0", 4);
}

TEST(NameFromTags, InputsThatWouldShareANameAreAllRefused) {
  test_support::TempFolder folder("name-format-");
  const std::string a = platform::ToUtf8(folder.path() / "a.wav");
  const std::string b = platform::ToUtf8(folder.path() / "b.wav");
  const std::string c = platform::ToUtf8(folder.path() / "c.WAV");
  for (const std::string& path : {a, b, c}) WriteWav(path);
  // Both files get album "Same" from texts, so both would become out/Same.mp3. Both are refused,
  // not only the second one.
  std::vector<TreeFile> work = {{a, "", TreeAction::kEncode, "x", {}},
                                {b, "", TreeAction::kEncode, "x", {}}};
  TagTexts texts;
  texts.album = "Same";
  NameFromTags("{album}", "out", texts, &work);
  for (const TreeFile& file : work) {
    SCOPED_TRACE(file.input);
    EXPECT_NE(file.refusal.find("would both be written to"), std::string::npos) << file.refusal;
  }
  // Names that differ only in case are one name on Windows and macOS.
  work = {{a, "", TreeAction::kEncode, "x", {}}, {c, "", TreeAction::kEncode, "x", {}}};
  // {ext} gives "wav" for one file and "WAV" for the other, names that differ only in case, so
  // each is refused.
  NameFromTags("{ext}", "out", {}, &work);
  EXPECT_NE(work[0].refusal, "");
  EXPECT_NE(work[1].refusal, "");
  // One of them alone is named.
  work = {{c, "", TreeAction::kEncode, "x", {}}};
  // With no album the fallback "Unknown" is used, and c's extension gives "WAV", which yields
  // out/Unknown/WAV.mp3.
  NameFromTags("{album|Unknown}/{ext}", "out", {}, &work);
  EXPECT_EQ(work[0].refusal, "");
  // Joined by the system's separator, as the names the program makes are.
  EXPECT_EQ(std::filesystem::path(work[0].target).lexically_normal(),
            std::filesystem::path("out/Unknown/WAV.mp3").lexically_normal());
}

}  // namespace
}  // namespace orvane::encode
