/*
 * These tests cover PluginVersion, which finds a "@(#)orvane_mp3 " mark in a module file and
 * returns the version text that ends at a NUL, or "" when there is none. They also cover
 * VersionText, which builds the --version output from PluginFacts and ends with the licence
 * notice. WriteModule writes raw bytes to a file in a temporary folder for each row.
 */
#include "apps/encode/command_line/version.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "apps/licence/licence_notice.h"
#include "platform/utf8_path.h"
#include "tests/support/temp_folder.h"

namespace orvane::encode {
namespace {

using namespace std::string_literals;

// Every call rewrites the same module.bin, so the rows share one file in turn.
std::string WriteModule(const test_support::TempFolder& folder, const std::string& bytes) {
  const std::string path = platform::ToUtf8(folder.path() / "module.bin");
  // Binary mode keeps the NUL and 0xFF bytes as they are. The temporary stream closes at the end
  // of the statement, so the file is complete before PluginVersion reads it.
  std::ofstream(platform::FromUtf8(path), std::ios::binary) << bytes;
  return path;
}

TEST(PluginVersion, ReadsTheMarkFromTheModuleFile) {
  // 5000 bytes of 0xFF around a mark show that the search covers the whole file, not only its
  // start.
  const std::string padding(5000, '\xFF');
  struct Row {
    std::string bytes;
    std::string expected;
    const char* why;
  };
  // The ""s literals keep each embedded "\0" inside the std::string; a plain C string would end
  // there. The rows require a closing NUL, a non-empty version without blanks and of bounded
  // length, and the exact name, and they show that a broken mark does not stop the search for a
  // later one.
  const Row rows[] = {
      {padding + "@(#)orvane_mp3 1.0.0\0"s + padding, "1.0.0", "a mark amid other bytes"},
      {"@(#)orvane_mp3 2.10.3\0"s, "2.10.3", "a mark at the very start"},
      {padding + "@(#)orvane_mp3 1.0.0"s, "", "cut off before its NUL: not a mark"},
      {"@(#)orvane_mp3 \0"s + padding, "", "an empty version"},
      {"@(#)orvane_mp3 1.0 beta\0"s, "", "a blank inside: not a version"},
      {"@(#)orvane_mp3 "s + std::string(40, '1') + "\0"s, "", "longer than any version"},
      {"@(#)orvane_mp3 \xFF\xFF@(#)orvane_mp3 3.2.1\0"s, "3.2.1", "a broken mark, then a whole one"},
      {"@(#)orvane_mp 1.0.0\0"s, "", "another name"},
      {padding, "", "no mark at all"},
      {"", "", "an empty file"},
  };
  test_support::TempFolder folder("orvane_version_");
  for (const Row& row : rows) {
    SCOPED_TRACE(row.why);
    EXPECT_EQ(row.expected, PluginVersion(WriteModule(folder, row.bytes)));
  }
  // A file that cannot be opened gives "", the same as a file without a mark.
  EXPECT_EQ("", PluginVersion(platform::ToUtf8(folder.path() / "missing.so")));
}

TEST(VersionText, SaysWhatIsFoundAndWhatIsMissing) {
  PluginFacts found;
  found.loaded = true;
  found.version = "1.2.3";
  found.encoder = "LAME 3.100";
  const std::string notice = std::string(apps::kLicenceNotice) + "\n";
  EXPECT_EQ(std::string("orvane-encode ") + kProgramVersion +
                "\nplug-in: orvane_mp3 1.2.3 (/x/orvane_mp3.so)\nencoder library: LAME 3.100\n" + notice,
            VersionText("/x/orvane_mp3.so", found));

  // A null encoder pointer is reported as "not found (", and an empty version as "(version
  // unknown)".
  PluginFacts noEncoder = found;
  noEncoder.encoder = nullptr;
  noEncoder.version.clear();
  const std::string text = VersionText("/x/orvane_mp3.so", noEncoder);
  EXPECT_NE(std::string::npos, text.find("plug-in: orvane_mp3 (version unknown) (/x/orvane_mp3.so)\n"));
  EXPECT_NE(std::string::npos, text.find("\nencoder library: not found ("));

  // A default PluginFacts is not loaded, so the load error follows the path it looked for, and the
  // encoder line cannot be known.
  PluginFacts missing;
  missing.loadError = "plug-in /x/orvane_mp3.so not found";
  EXPECT_EQ(std::string("orvane-encode ") + kProgramVersion +
                "\nplug-in: not found (looked for /x/orvane_mp3.so: plug-in /x/orvane_mp3.so not found)\n"
                "encoder library: not known without the plug-in\n" + notice,
            VersionText("/x/orvane_mp3.so", missing));
}

// The terms a user may share the programs under, as LICENSE states them.
TEST(VersionText, EndsWithTheCopyrightAndTheMitLicence) {
  // The notice is a single line; VersionText adds the final "\n" itself.
  const std::string notice = apps::kLicenceNotice;
  EXPECT_EQ(0u, notice.find("Copyright (c) 2026 The Orvane developers"));
  EXPECT_NE(std::string::npos, notice.find("MIT licence"));
  EXPECT_EQ(std::string::npos, notice.find('\n'));
}

}  // namespace
}  // namespace orvane::encode
