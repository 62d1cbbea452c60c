// The rows as the program names them, and their lame equivalents.
#include "apps/encode/command_line/quality.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace orvane::encode {
namespace {

// Rows run in three bands: CBR from row 0 to 13, VBR from 14 to 23 with the level counting down
// (row 14 gives -V 9, row 21 gives 23 - 21 = 2), and presets from 24 to 27. Rows -1 and 28 lie
// outside all bands, and both functions return empty strings for them.
TEST(EncodeQuality, LameEquivalents) {
  const struct {
    int32_t row;
    const char* text;
    const char* lame;
    const char* why;
  } cases[] = {
      {0, "CBR 32 kbps", "-q 2 -b 32", "the first constant bitrate"},
      {8, "CBR 128 kbps", "-q 2 -b 128", "a constant bitrate"},
      {13, "CBR 320 kbps", "-q 2 -b 320", "the last constant bitrate"},
      {14, "VBR Quality 9", "-q 2 -V 9", "the first VBR level"},
      {21, "VBR Quality 2", "-q 2 -V 2", "a VBR level"},
      {23, "VBR Quality 0", "-q 2 -V 0", "the last VBR level"},
      {24, "Preset Medium", "-q 2 --preset medium", "the first preset"},
      {25, "Preset Standard", "-q 2 --preset standard", "a preset"},
      {26, "Preset Extreme", "-q 2 --preset extreme", "a preset"},
      {27, "Preset Insane", "-q 2 --preset insane", "the last preset"},
      {-1, "", "", "before the first row"},
      {28, "", "", "after the last row"},
  };
  // SCOPED_TRACE attaches the row's why text to any failure inside this iteration, so a failing
  // row can be identified.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    EXPECT_EQ(QualityRowText(c.row), c.text);
    EXPECT_EQ(LameEquivalent(c.row), c.lame);
  }
}

// This is a round trip. Each row's lame option, and the row number itself, must map back to that
// same row through RowForOption.
TEST(EncodeQuality, EveryRowIsPickedBackByItsOwnLameOption) {
  for (int32_t row = 0; row < 28; ++row) {
    // Each begins with the encoder quality that the plug-in asks for.
    const std::string full = LameEquivalent(row);
    // rfind(prefix, 0) == 0 is a starts-with test. ASSERT stops this row if the prefix is missing,
    // because the substr(5) below assumes it is there.
    ASSERT_EQ(full.rfind("-q 2 ", 0), 0u) << full;
    // Dropping the five characters of "-q 2 " turns "-q 2 -V 2" into "-V 2".
    const std::string lame = full.substr(5);
    // The value is everything after the first blank, so "-V 2" gives "2" and "--preset medium"
    // gives "medium".
    const std::string value = lame.substr(lame.find(' ') + 1);
    // The kind comes from the prefix alone, so anything that is neither -b nor -V is treated as a
    // preset.
    const QualityOption option = lame.rfind("-b", 0) == 0   ? QualityOption::kBitrate
                                 : lame.rfind("-V", 0) == 0 ? QualityOption::kVbr
                                                            : QualityOption::kPreset;
    // Starting at -1, which is not a valid row, means a call that reports success without setting
    // back fails the next check.
    int32_t back = -1;
    // RowForOption returns an empty string on success and a message otherwise.
    ASSERT_EQ(RowForOption(option, value, &back), "") << lame;
    EXPECT_EQ(back, row) << lame;
    // kRow takes the row number written in decimal.
    ASSERT_EQ(RowForOption(QualityOption::kRow, std::to_string(row), &back), "");
    EXPECT_EQ(back, row);
  }
}

// QualityListing(25) marks row 25 with "*" and adds "(as row N)" to each row that encodes like
// another row.
TEST(EncodeQuality, TheListingShowsRowsThatEncodeAlikeBothWays) {
  std::istringstream listing(QualityListing(25));
  std::vector<std::string> lines;
  for (std::string line; std::getline(listing, line);) lines.push_back(line);
  // There is one line per row, 0 through 27, so lines[i] is row i.
  ASSERT_EQ(lines.size(), 28u);
  EXPECT_EQ(lines[0], "   0  CBR 32 kbps      -q 2 -b 32");
  EXPECT_EQ(lines[21], "  21  VBR Quality 2    -q 2 -V 2 (as row 25)");
  EXPECT_EQ(lines[25], "* 25  Preset Standard  -q 2 --preset standard (as row 21)");
  EXPECT_EQ(lines[13], "  13  CBR 320 kbps     -q 2 -b 320 (as row 27)");
  EXPECT_EQ(lines[27], "  27  Preset Insane    -q 2 --preset insane (as row 13)");
  // Every "as row N" is answered by row N naming this one.
  const std::regex as(R"(^. *(\d+) .*\(as row (\d+)\)$)");
  int pairs = 0;
  for (const std::string& line : lines) {
    std::smatch m;
    if (!std::regex_match(line, m, as)) continue;
    ++pairs;
    // The referenced row is used directly as an index into lines.
    const int other = std::stoi(m[2]);
    // The referenced row's line must name this row in return, which makes every cross-reference
    // mutual.
    EXPECT_NE(lines[static_cast<size_t>(other)].find("(as row " + std::string(m[1]) + ")"),
              std::string::npos)
        << line;
  }
  // Eight referring lines make four mutual pairs, two of which (21/25 and 13/27) are checked
  // above.
  EXPECT_EQ(pairs, 8);
  EXPECT_EQ(QualityRowName(25), "row 25 (Preset Standard)");
}

}  // namespace
}  // namespace orvane::encode
