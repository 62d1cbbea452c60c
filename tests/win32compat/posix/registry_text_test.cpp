// The .reg text of the POSIX store: what parses, what an edit changes and
// what it leaves byte for byte.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "win32compat/posix/registry_text.h"

namespace orvane::win32compat {
namespace {

// The key most tests read and write; its parent key appears in no section of its own.
constexpr char kKey[] = "HKEY_CURRENT_USER\\Software\\Orvane";

// Stores the number low byte first as a type-4 value: Dword(25) gives {0x19, 0, 0, 0}, which
// renders as dword:00000019.
RegistryValue Dword(uint32_t n) {
  return {4, {static_cast<uint8_t>(n), static_cast<uint8_t>(n >> 8), static_cast<uint8_t>(n >> 16),
              static_cast<uint8_t>(n >> 24)}};
}

TEST(RegistryTextTest, ParsesEveryValueForm) {
  const std::string text =
      "Windows Registry Editor Version 5.00\n"
      "\n"
      "; a comment\n"
      "[HKEY_CURRENT_USER\\Software\\Orvane]\n"
      "\"encoder_mp3\"=dword:00000019\n"
      "@=\"default \\\"quoted\\\" \\\\ text\"\n"
      "\"bin\"=hex:01,02,ff\n"
      "\"qword\"=hex(b):01,00,00,00,\\\n"
      "  00,00,00,00\n"
      "\"empty\"=hex(3):\n";
  const std::optional<RegistryText> doc = RegistryText::Parse(text);
  ASSERT_TRUE(doc.has_value());
  EXPECT_TRUE(doc->HasKey(kKey));
  // A key counts as present when a section lies below it, whatever its case.
  EXPECT_TRUE(doc->HasKey("hkey_current_user\\software"));  // case ignored; a key above
  // "Orv" is only a prefix of a section's last name, not a whole name, so there is no such key.
  EXPECT_FALSE(doc->HasKey("HKEY_CURRENT_USER\\Software\\Orv"));

  struct Row {
    const char* name;
    uint32_t type;
    std::vector<uint8_t> data;
  } rows[] = {
      {"encoder_mp3", 4, {0x19, 0, 0, 0}},
      {"ENCODER_MP3", 4, {0x19, 0, 0, 0}},  // value names ignore case too
      {"", 1, {}},                          // filled below
      {"bin", 3, {1, 2, 0xFF}},
      {"qword", 11, {1, 0, 0, 0, 0, 0, 0, 0}},  // over two lines
      {"empty", 3, {}},
  };
  const std::string text1 = "default \"quoted\" \\ text";
  rows[2].data.assign(text1.begin(), text1.end());
  rows[2].data.push_back(0);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The @ line is found under the empty name "".
    const RegistryValue* value = doc->Find(kKey, row.name);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->type, row.type);
    EXPECT_EQ(value->data, row.data);
  }
  EXPECT_EQ(doc->Find(kKey, "missing"), nullptr);
  // The comment, the blank line and the continued hex line all come back unchanged.
  EXPECT_EQ(doc->Render(), text);  // nothing changed, nothing moved
}

TEST(RegistryTextTest, RefusesWhatItCannotKeepIntact) {
  const std::string head = "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\A]\n";
  // Each row is text that Parse must refuse as a whole; none may give a partial document. The
  // binary row keeps its leading NUL because it gives the length 10.
  struct Row {
    const char* why;
    std::string text;
  } rows[] = {
      {"no header", "[HKEY_CURRENT_USER\\A]\n\"v\"=dword:1\n"},
      {"other header", "Some other file\n"},
      {"binary junk", std::string("\x00\x01\x02garbage", 10)},
      {"value before any section", "Windows Registry Editor Version 5.00\n\"v\"=dword:00000001\n"},
      {"deleted key", "Windows Registry Editor Version 5.00\n[-HKEY_CURRENT_USER\\A]\n"},
      {"deleted value", head + "\"v\"=-\n"},
      {"dword too long", head + "\"v\"=dword:123456789\n"},
      {"dword not hex", head + "\"v\"=dword:0000001g\n"},
      {"open string", head + "\"v\"=\"abc\n"},
      {"unknown escape", head + "\"v\"=\"a\\nb\"\n"},
      {"text after string", head + "\"v\"=\"abc\" x\n"},
      {"hex byte of one digit", head + "\"v\"=hex:1,02\n"},
      {"hex without commas", head + "\"v\"=hex:0102\n"},
      {"continuation at the end", head + "\"v\"=hex:01,\\\n"},
      {"unknown form", head + "\"v\"=str:abc\n"},
      {"empty section name", "Windows Registry Editor Version 5.00\n[]\n"},
      {"stray line", head + "just words\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_FALSE(RegistryText::Parse(row.text).has_value());
  }
}

// The BOM, the CRLF endings, the other key and the continued hex(7) line must all come through
// both edits unchanged.
TEST(RegistryTextTest, SetChangesOnlyItsOwnLine) {
  const std::string before =
      "\xEF\xBB\xBFWindows Registry Editor Version 5.00\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Other]\r\n"
      "\"keep\"=\"me\"\r\n"
      "\r\n"
      "[HKEY_CURRENT_USER\\Software\\Orvane]\r\n"
      "\"first\"=hex(7):61,00,00,\\\r\n"
      "  00\r\n"
      "\"encoder_mp3\"=dword:00000019\r\n"
      "; trailing comment\r\n";
  std::optional<RegistryText> doc = RegistryText::Parse(before);
  ASSERT_TRUE(doc.has_value());
  doc->Set(kKey, "Encoder_MP3", Dword(3));  // found without regard to case
  std::string expected = before;
  // 14 is the length of "dword:00000019", so only its digits differ.
  expected.replace(expected.find("dword:00000019"), 14, "dword:00000003");
  EXPECT_EQ(doc->Render(), expected);

  doc->Set(kKey, "new", RegistryValue{1, {'h', 'i', 0}});
  // A new value goes after the key's last value and before the comment that follows it, and it
  // takes the file's CRLF ending.
  expected.insert(expected.find("; trailing"), "\"new\"=\"hi\"\r\n");
  EXPECT_EQ(doc->Render(), expected);
}

// An empty document renders the header and a blank line, then one section per key with blank lines
// between them. Set on a key that is missing adds that key.
TEST(RegistryTextTest, AddsKeyAndValuesAtTheEnd) {
  RegistryText doc;
  EXPECT_FALSE(doc.HasKey(kKey));
  doc.AddKey(kKey);
  EXPECT_TRUE(doc.HasKey(kKey));
  // A second AddKey of the same key adds no second section.
  doc.AddKey(kKey);  // once only
  doc.Set(kKey, "encoder_mp3", Dword(25));
  // The empty name renders as @ and type 11 renders as hex(b).
  doc.Set("HKEY_CURRENT_USER\\Software\\Two", "", RegistryValue{11, {1, 2, 3, 4, 5, 6, 7, 8}});
  EXPECT_EQ(doc.Render(),
            "Windows Registry Editor Version 5.00\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Orvane]\n"
            "\"encoder_mp3\"=dword:00000019\n"
            "\n"
            "[HKEY_CURRENT_USER\\Software\\Two]\n"
            "@=hex(b):01,02,03,04,05,06,07,08\n");
}

TEST(RegistryTextTest, RendersEachValueSoThatItReadsBack) {
  // Each row gives the line Set must render and checks that parsing it returns the same type and
  // bytes. Four bytes of type 4 become dword:, and other lengths become hex(4). Type-1 text goes
  // in quotes only when it ends in its one NUL and has no line break inside.
  struct Row {
    const char* why;
    RegistryValue value;
    const char* line;
  } rows[] = {
      {"dword", Dword(0xDEADBEEF), "\"v\"=dword:deadbeef"},
      {"dword of 2 bytes", {4, {1, 2}}, "\"v\"=hex(4):01,02"},
      {"text", {1, {'a', '"', '\\', 0}}, "\"v\"=\"a\\\"\\\\\""},
      // A line break or a NUL inside cannot go into quotes: kept as bytes.
      {"text with a line break", {1, {'a', '\n', 'b', 0}}, "\"v\"=hex(1):61,0a,62,00"},
      {"text with an inner NUL", {1, {'a', 0, 'b', 0}}, "\"v\"=hex(1):61,00,62,00"},
      {"text without its NUL", {1, {'a'}}, "\"v\"=hex(1):61"},
      {"binary", {3, {0, 0xFF}}, "\"v\"=hex:00,ff"},
      {"empty binary", {3, {}}, "\"v\"=hex:"},
      {"multi text", {7, {'a', 0, 0}}, "\"v\"=hex(7):61,00,00"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    RegistryText doc;
    doc.Set(kKey, "v", row.value);
    const std::string text = doc.Render();
    // The newlines around the line make it match a whole line only.
    EXPECT_NE(text.find(std::string("\n") + row.line + "\n"), std::string::npos) << text;
    const std::optional<RegistryText> again = RegistryText::Parse(text);
    ASSERT_TRUE(again.has_value());
    const RegistryValue* value = again->Find(kKey, "v");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->type, row.value.type);
    EXPECT_EQ(value->data, row.value.data);
  }
}

TEST(RegistryTextTest, NameWithQuoteIsEscaped) {
  RegistryText doc;
  // Quotes and backslashes are escaped: the name cannot end early.
  doc.Set(kKey, "a\"=dword:1\\", Dword(2));
  const std::optional<RegistryText> again = RegistryText::Parse(doc.Render());
  ASSERT_TRUE(again.has_value());
  // The whole name reads back, quote and backslash included.
  const RegistryValue* value = again->Find(kKey, "a\"=dword:1\\");
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->data, Dword(2).data);
  // No value "a" came from the text inside the name.
  EXPECT_EQ(again->Find(kKey, "a"), nullptr);
}

}  // namespace
}  // namespace orvane::win32compat
