// The quality choice: the 28 rows onto BE_CONFIG, and the read and write
// rules over the store (the registry; on POSIX its stand-in in a test folder).
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/little_endian.h"
#include "plugin/quality.h"
#include "tests/plugin/quality_rows_expect.h"
#include "tests/plugin/quality_store.h"
#include "tests/plugin/run_support.h"
#include "tests/support/temp_folder.h"
#include "win32compat/registry.h"

namespace orvane::plugin {
namespace {

using platform::ReadLE32;
using test_support::QualityDword;

// The four quality fields of BE_CONFIG, read back by byte offset so the test checks where the
// values land in the record rather than which members the code names.
struct Fields {
  uint32_t preset, bitrate, enableVbr, vbrQuality;
};

// The quality fields read back from the record's bytes at their offsets.
Fields QualityFields(const lame_enc::BE_CONFIG& config) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&config);
  // Bitrate sits at offset 24, preset at 32, and the VBR switch and quality at 68 and 72. ReadLE32
  // reads little-endian bytes, so the same offsets hold on any host.
  return {ReadLE32(b + 32), ReadLE32(b + 24), ReadLE32(b + 68), ReadLE32(b + 72)};
}

// True when every byte outside the four quality fields is still zero.
bool RestIsZero(const lame_enc::BE_CONFIG& config) {
  const uint8_t* b = reinterpret_cast<const uint8_t*>(&config);
  for (size_t i = 0; i < sizeof config; ++i) {
    // These byte ranges are the same four 32-bit fields read by QualityFields, with 68 to 75
    // covering the two adjacent VBR fields.
    const bool quality = (i >= 24 && i < 28) || (i >= 32 && i < 36) || (i >= 68 && i < 76);
    if (!quality && b[i] != 0) return false;
  }
  return true;
}

// ApplyQualityIndex takes its row from the global QualityIndex, so the index is set there first.
// The record is zeroed beforehand so that RestIsZero can show the call wrote only the quality
// fields.
Fields Apply(int32_t index) {
  QualityIndex = index;
  lame_enc::BE_CONFIG config;
  std::memset(&config, 0, sizeof config);
  ApplyQualityIndex(config);
  EXPECT_TRUE(RestIsZero(config)) << index;
  return QualityFields(config);
}

bool operator==(const Fields& a, const Fields& b) {
  return a.preset == b.preset && a.bitrate == b.bitrate && a.enableVbr == b.enableVbr &&
         a.vbrQuality == b.vbrQuality;
}
std::ostream& operator<<(std::ostream& out, const Fields& f) {
  return out << "{preset " << f.preset << ", bitrate " << f.bitrate << ", vbr " << f.enableVbr
             << ", quality " << f.vbrQuality << "}";
}

TEST(QualityMappingTest, EveryRowSetsItsFields) {
  // Rows 0 to 13 are CBR with preset 12 and the bitrate in kbps. Rows 14 to 23 turn VBR on with
  // quality 9 down to 0. Rows 24 to 27 set only a preset. For example, row 14 gives {0, 0, 1, 9}.
  const Fields rows[kQualityRowCount] = {
      {12, 32, 0, 0},  {12, 40, 0, 0},  {12, 48, 0, 0},  {12, 56, 0, 0},  {12, 64, 0, 0},
      {12, 80, 0, 0},  {12, 96, 0, 0},  {12, 112, 0, 0}, {12, 128, 0, 0}, {12, 160, 0, 0},
      {12, 192, 0, 0}, {12, 224, 0, 0}, {12, 256, 0, 0}, {12, 320, 0, 0},  // 0-13: CBR
      {0, 0, 1, 9},    {0, 0, 1, 8},    {0, 0, 1, 7},    {0, 0, 1, 6},    {0, 0, 1, 5},
      {0, 0, 1, 4},    {0, 0, 1, 3},    {0, 0, 1, 2},    {0, 0, 1, 1},    {0, 0, 1, 0},  // VBR
      {13, 0, 0, 0},   {6, 0, 0, 0},    {8, 0, 0, 0},    {10, 0, 0, 0},  // presets
  };
  for (int32_t index = 0; index < kQualityRowCount; ++index) {
    EXPECT_EQ(Apply(index), rows[index]) << "row " << index;
  }
}

TEST(QualityMappingTest, IndexWithoutRow) {
  EXPECT_EQ(Apply(28), (Fields{0, 0, 0, 0}));    // larger values set nothing
  EXPECT_EQ(Apply(1000), (Fields{0, 0, 0, 0}));
  EXPECT_EQ(Apply(-1), (Fields{6, 0, 0, 0}));     // negative: the default row, 25
  EXPECT_EQ(Apply(INT_MIN), (Fields{6, 0, 0, 0}));
}

TEST(QualityMappingTest, TablesBehindTheRows) {
  // The table holds bitrates at indices 0 to 13 and VBR qualities at 14 to 23, so entry 14 is 9
  // and entry 23 is 0, as in rows 14 and 23 above.
  EXPECT_EQ(QualityValues[0], 32);
  EXPECT_EQ(QualityValues[13], 320);
  EXPECT_EQ(QualityValues[14], 9);
  EXPECT_EQ(QualityValues[23], 0);
  EXPECT_STREQ(PresetNames[0], "Medium");
  EXPECT_STREQ(PresetNames[1], "Standard");
  EXPECT_STREQ(PresetNames[2], "Extreme");
  EXPECT_STREQ(PresetNames[3], "Insane");
}

TEST(QualityMappingTest, EveryRowHasTheLabelTheDialogShows) {
  for (int32_t row = 0; row < kQualityRowCount; ++row) {
    SCOPED_TRACE(row);
    char label[kQualityLabelBytes];
    // Filling the label with 0xFF means a label left unwritten or unterminated fails EXPECT_STREQ
    // instead of passing on stale zero bytes.
    std::memset(label, 0xFF, sizeof label);
    QualityRowLabel(row, label);
    EXPECT_STREQ(label, test_support::kExpectedRows[row]);
  }
  // Negative rows get an empty label here, although Apply maps them to row 25.
  for (const int32_t row : {-1, 28, 1000, INT_MIN}) {
    SCOPED_TRACE(row);
    char label[kQualityLabelBytes];
    std::memset(label, 0xFF, sizeof label);
    QualityRowLabel(row, label);
    EXPECT_STREQ(label, "") << "no row: an empty label";
  }
}

class QualityStoreTest : public ::testing::Test {
 protected:
  // The store is pointed at this test's temporary folder before it is cleared, so the clear
  // touches only that folder. QualityIndex is reset because it is a global shared by every test.
  void SetUp() override {
    test_support::UseStoreIn(temp_.path());
    test_support::ClearStore();
    QualityIndex = kDefaultQualityIndex;
  }
  void TearDown() override {
    test_support::ClearStore();
    QualityIndex = kDefaultQualityIndex;
  }

  // Unlike test_support::StoreQuality, a write that fails is fatal here too.
  static void Store(DWORD type, const std::vector<uint8_t>& data) {
    const test_support::QualityKey key;
    ASSERT_EQ(key.created(), ERROR_SUCCESS);
    ASSERT_EQ(key.Set(type, data), ERROR_SUCCESS);
  }

  test_support::TempFolder temp_{"orvane-quality-"};
};

TEST_F(QualityStoreTest, LoadReadsStoredValue) {
  // Each row resets QualityIndex to 11 before loading, so a refused value shows up as 11 and not
  // as the previous row's result.
  constexpr int32_t kBefore = 11;  // in memory before each read
  struct Row {
    const char* why;
    DWORD type;
    std::vector<uint8_t> data;
    int32_t expected;
  };
  // A REG_DWORD of exactly 4 bytes in 0 to 27 is taken as is. An out-of-range DWORD becomes 25;
  // for example, 28 loads as 25 even though Apply(28) sets nothing. Any other type or size leaves
  // memory untouched.
  const Row rows[] = {
      {"0", REG_DWORD, QualityDword(0), 0},
      {"14", REG_DWORD, QualityDword(14), 14},
      {"27", REG_DWORD, QualityDword(27), 27},
      {"28", REG_DWORD, QualityDword(28), 25},
      {"1000", REG_DWORD, QualityDword(1000), 25},
      {"-1 counts as 25", REG_DWORD, QualityDword(-1), 25},
      {"INT_MIN counts as 25", REG_DWORD, QualityDword(INT_MIN), 25},
      {"8 bytes do not fit", REG_QWORD, {3, 0, 0, 0, 0, 0, 0, 0}, kBefore},
      {"8 bytes of binary", REG_BINARY, {3, 0, 0, 0, 0, 0, 0, 0}, kBefore},
      {"text is no number", REG_SZ, {'3', 0}, kBefore},
      {"4 bytes, but binary", REG_BINARY, {3, 0, 0, 0}, kBefore},
      {"a dword of 2 bytes", REG_DWORD, {3, 0}, kBefore},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    Store(row.type, row.data);
    QualityIndex = kBefore;
    LoadQualityIndex();
    EXPECT_EQ(QualityIndex, row.expected);
  }
}

TEST_F(QualityStoreTest, LoadWithoutKeyOrValueKeepsValueInMemory) {
  QualityIndex = 7;
  LoadQualityIndex();  // no key
  EXPECT_EQ(QualityIndex, 7);

  // The key is created by hand without the encoder_mp3 value, so the key opens but the value is
  // not there.
  HKEY key = nullptr;
  ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Orvane", 0, nullptr,
                            REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr),
            ERROR_SUCCESS);
  RegCloseKey(key);
  LoadQualityIndex();  // a key without the value
  EXPECT_EQ(QualityIndex, 7);
}

TEST_F(QualityStoreTest, SaveStoresDwordThatLoadReadsBack) {
  for (int32_t index : {3, 0, 27}) {
    SCOPED_TRACE(index);
    QualityIndex = index;
    SaveQualityIndex();

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Orvane", 0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    uint8_t data[8];
    // The 8-byte buffer filled with 0xFF lets the test show that exactly 4 bytes came back.
    std::memset(data, 0xFF, sizeof data);
    DWORD type = 0;
    DWORD size = sizeof data;
    ASSERT_EQ(RegQueryValueExA(key, "encoder_mp3", nullptr, &type, data, &size), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(type, REG_DWORD);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(platform::ReadLE32Signed(data), index);
    EXPECT_EQ(data[4], 0xFF);  // nothing past the value's 4 bytes

    // Loading over a different value, 9, shows that the result came from the store and was not
    // left in memory by the save.
    QualityIndex = 9;
    LoadQualityIndex();
    EXPECT_EQ(QualityIndex, index);
  }
}

}  // namespace
}  // namespace orvane::plugin
