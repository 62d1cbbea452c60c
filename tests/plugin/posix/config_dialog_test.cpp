// The configuration dialog on POSIX: Configure and ConfigDialogProc driven
// through the dialog stand-in with scripted keys, against the per-user store
// in a temporary XDG_CONFIG_HOME.
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "plugin/config_dialog.h"
#include "plugin/exports.h"
#include "plugin/quality.h"
#include "plugin/resources/resource_ids.h"
#include "tests/plugin/quality_rows_expect.h"
#include "tests/plugin/quality_store.h"
#include "tests/support/posix/dialog_scripted_console.h"
#include "tests/support/temp_folder.h"
#include "win32compat/dialog.h"
#include "win32compat/registry.h"

namespace orvane::test_support {
namespace {

namespace fs = std::filesystem;
using plugin::QualityIndex;

// The list as ConfigDialogProc left it after WM_INITDIALOG, and what the
// procedure returned for each message it was given.
struct Probe {
  std::vector<std::string> rows;
  LRESULT selection = -100;
  std::vector<std::pair<UINT, INT_PTR>> returns;
  // Extra messages sent straight to the procedure right after WM_INITDIALOG.
  std::vector<std::pair<UINT, WPARAM>> inject;
};
Probe* g_probe = nullptr;

INT_PTR CALLBACK ProbeProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  const INT_PTR result = plugin::ConfigDialogProc(dialog, message, wParam, lParam);
  g_probe->returns.emplace_back(message, result);
  if (message == WM_INITDIALOG) {
    const LRESULT count = SendDlgItemMessageA(dialog, IDC_QUALITY, CB_GETCOUNT, 0, 0);
    for (LRESULT row = 0; row < count; ++row) {
      char text[64];
      std::fill(std::begin(text), std::end(text), '\xFF');
      SendDlgItemMessageA(dialog, IDC_QUALITY, CB_GETLBTEXT, static_cast<WPARAM>(row),
                          reinterpret_cast<LPARAM>(text));
      g_probe->rows.emplace_back(text);
    }
    g_probe->selection = SendDlgItemMessageA(dialog, IDC_QUALITY, CB_GETCURSEL, 0, 0);
    for (const auto& [m, w] : g_probe->inject) {
      g_probe->returns.emplace_back(m, plugin::ConfigDialogProc(dialog, m, w, 0));
    }
  }
  return result;
}

class ConfigDialog : public ::testing::Test {
 protected:
  ConfigDialog() {
    const char* old = std::getenv("XDG_CONFIG_HOME");
    if (old != nullptr) oldXdg_ = old;
    ::setenv("XDG_CONFIG_HOME", folder_.c_str(), 1);
    // As at load, before any read or choice.
    QualityIndex = plugin::kDefaultQualityIndex;
    g_probe = &probe_;
  }
  ~ConfigDialog() override {
    g_probe = nullptr;
    if (oldXdg_) {
      ::setenv("XDG_CONFIG_HOME", oldXdg_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CONFIG_HOME");
    }
  }

  fs::path StoreFile() const { return fs::path(folder_) / "orvane" / "registry.reg"; }

  std::optional<std::string> StoreText() const {
    std::ifstream in(StoreFile(), std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Configure as the host calls it, with the keys typed into the stand-in.
  int32_t Configure(std::vector<win32compat::Key> keys) {
    ScriptedConsole console(std::move(keys));
    win32compat::ScopedDialogConsole scoped(console);
    const int32_t result = ::Configure(nullptr, nullptr);
    frames_ = console.frames;
    keysLeft_ = console.keysLeft();
    return result;
  }

  // The dialog run with ProbeProc wrapping the procedure.
  INT_PTR RunProbe(std::vector<win32compat::Key> keys) {
    ScriptedConsole console(std::move(keys));
    win32compat::ScopedDialogConsole scoped(console);
    return DialogBoxParamA(nullptr, MAKEINTRESOURCEA(IDD_CONFIG), nullptr, ProbeProc, 0);
  }

  test_support::TempFolder temp_{"orvane-dialog-"};
  const std::string folder_ = temp_.path().string();
  std::optional<std::string> oldXdg_;
  Probe probe_;
  std::vector<std::vector<std::string>> frames_;
  size_t keysLeft_ = 0;
};

TEST_F(ConfigDialog, ListHoldsTheTwentyEightRowsInIndexOrder) {
  EXPECT_EQ(RunProbe({K(KeyCode::kEscape)}), 0);
  ASSERT_EQ(probe_.rows.size(), 28u);
  for (size_t row = 0; row < 28; ++row) EXPECT_EQ(probe_.rows[row], kExpectedRows[row]) << "row " << row;
}

TEST_F(ConfigDialog, OpensOnTheStoredRow) {
  struct Row {
    std::optional<int32_t> stored;
    LRESULT selection;
    const char* why;
  };
  const Row cases[] = {
      {std::nullopt, 25, "nothing stored, nothing chosen since load"},
      {9, 9, "CBR 160 kbps"},
      {0, 0, "the first row"},
      {27, 27, "the last row"},
      {40, 25, "past the rows: the load makes it 25"},
      {28, 25, "one past the rows: the load makes it 25"},
      {-3, 25, "negative: the store's reader counts it as 25 too"},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.why);
    std::error_code ignored;
    fs::remove(StoreFile(), ignored);
    QualityIndex = plugin::kDefaultQualityIndex;
    if (c.stored) StoreQuality(*c.stored);
    probe_ = Probe{};
    EXPECT_EQ(RunProbe({K(KeyCode::kEscape)}), 0);
    EXPECT_EQ(probe_.selection, c.selection);
    EXPECT_EQ(probe_.rows.size(), 28u);
  }
}

TEST_F(ConfigDialog, TheScreenShowsTheRowsAndMarksTheStoredOne) {
  StoreQuality(9);
  EXPECT_EQ(Configure({K(KeyCode::kEscape)}), 0);
  ASSERT_EQ(frames_.size(), 1u);
  std::string screen;
  for (const std::string& line : frames_[0]) screen += line + "\n";
  EXPECT_NE(screen.find("LAME Configuration"), std::string::npos);
  EXPECT_NE(screen.find("LAME MP3 Encoder for Orvane"), std::string::npos);
  EXPECT_NE(screen.find("Encoder Settings"), std::string::npos);
  EXPECT_NE(screen.find(">  9 CBR 160 kbps"), std::string::npos);
  for (const char* row : kExpectedRows) EXPECT_NE(screen.find(row), std::string::npos) << row;
}

TEST_F(ConfigDialog, OkWithoutAChangeWritesTheUnchangedValueAndCreatesTheKey) {
  ASSERT_FALSE(StoreText());
  EXPECT_EQ(Configure({K(KeyCode::kEnter)}), 0);
  EXPECT_EQ(StoredQuality(), 25);
  const std::optional<std::string> text = StoreText();
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("[HKEY_CURRENT_USER\\Software\\Orvane]"), std::string::npos) << *text;
  EXPECT_NE(text->find("\"encoder_mp3\"=dword:00000019"), std::string::npos) << *text;
  EXPECT_EQ(QualityIndex, 25);

  StoreQuality(9);
  EXPECT_EQ(Configure({K(KeyCode::kEnter)}), 0);
  EXPECT_EQ(StoredQuality(), 9);
}

TEST_F(ConfigDialog, OkStoresTheChosenRow) {
  struct Row {
    std::vector<win32compat::Key> keys;
    int32_t stored;
    const char* why;
  };
  const Row cases[] = {
      {{K(KeyCode::kDown), K(KeyCode::kDown)}, 11, "two rows down from row 9"},
      {{Digit(3)}, 3, "a digit picks CBR 56 kbps"},
      {{K(KeyCode::kEnd)}, 27, "End: the last row"},
      {{K(KeyCode::kHome)}, 0, "Home: the first row"},
      {{Digit(1), Digit(4)}, 14, "two digits"},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.why);
    StoreQuality(9);
    std::vector<win32compat::Key> keys = c.keys;
    keys.push_back(K(KeyCode::kEnter));
    EXPECT_EQ(Configure(keys), 0);
    EXPECT_EQ(keysLeft_, 0u);
    EXPECT_EQ(StoredQuality(), c.stored);
    EXPECT_EQ(QualityIndex, c.stored);
  }
}

TEST_F(ConfigDialog, CancelEscapeAndCloseStoreNothing) {
  struct Row {
    const char* why;
    std::vector<win32compat::Key> keys;
  };
  const Row cases[] = {
      {"Escape", {K(KeyCode::kDown), K(KeyCode::kEscape)}},
      {"close box", {K(KeyCode::kDown), K(KeyCode::kClose)}},
      {"input ends", {K(KeyCode::kDown)}},  // treated as the close box
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.why);
    // With nothing stored: no file appears.
    std::error_code ignored;
    fs::remove(StoreFile(), ignored);
    QualityIndex = plugin::kDefaultQualityIndex;
    EXPECT_EQ(Configure(c.keys), 0);
    EXPECT_FALSE(StoreText());
    EXPECT_EQ(QualityIndex, 25);

    // With 9 stored: the file stays byte for byte, and QualityIndex holds
    // what the dialog loaded.
    StoreQuality(9);
    const std::optional<std::string> before = StoreText();
    QualityIndex = 4;
    EXPECT_EQ(Configure(c.keys), 0);
    EXPECT_EQ(StoreText(), before);
    EXPECT_EQ(QualityIndex, 9);
  }
}

// OK while the list has no selection (QualityIndex held a negative value when
// the dialog opened and the store had none to replace it) stores nothing and
// leaves QualityIndex as it was.
TEST_F(ConfigDialog, OkWithoutASelectionStoresNothing) {
  QualityIndex = -1;
  EXPECT_EQ(RunProbe({K(KeyCode::kEnter)}), 0);
  EXPECT_EQ(probe_.selection, CB_ERR);
  EXPECT_FALSE(StoreText());
  EXPECT_EQ(QualityIndex, -1);
}

TEST_F(ConfigDialog, ProcedureAnswersItsFourMessagesWithOne) {
  probe_.inject = {
      {0x0400, 0},                           // WM_USER: not its message
      {WM_COMMAND, MAKEWPARAM(IDC_QUALITY, 1)},  // the list's CBN_SELCHANGE
      {WM_COMMAND, 3},                        // an id that is neither OK nor Cancel
      {WM_CLOSE, 0},                          // posts Cancel, which then ends the dialog
  };
  EXPECT_EQ(RunProbe({K(KeyCode::kEnter)}), 0);
  const std::vector<std::pair<UINT, INT_PTR>> expected = {
      {WM_INITDIALOG, 1}, {0x0400, 0}, {WM_COMMAND, 0}, {WM_COMMAND, 0}, {WM_CLOSE, 1},
      {WM_COMMAND, 1},  // the posted IDCANCEL
  };
  EXPECT_EQ(probe_.returns, expected);
  EXPECT_FALSE(StoreText());  // ended by Cancel: Enter was never read
}

TEST_F(ConfigDialog, NotificationCodeOfACommandIsNotExamined) {
  probe_.inject = {{WM_COMMAND, MAKEWPARAM(IDOK, 0x1234)}};
  EXPECT_EQ(RunProbe({K(KeyCode::kDown), K(KeyCode::kEscape)}), 0);
  ASSERT_EQ(probe_.returns.size(), 2u);
  EXPECT_EQ(probe_.returns[1].second, 1);
  EXPECT_EQ(StoredQuality(), 25);  // OK saved the row selected at the start; no key was read
}

TEST_F(ConfigDialog, WithoutAConsoleConfigureFailsAndStoresNothing) {
  ScriptedConsole console({K(KeyCode::kEnter)}, /*available=*/false);
  win32compat::ScopedDialogConsole scoped(console);
  EXPECT_EQ(::Configure(nullptr, nullptr), -1);
  EXPECT_FALSE(StoreText());
}

// The module itself, loaded as the host loads it: Configure is exported, and
// with no terminal it returns -1 and leaves the store alone.
TEST_F(ConfigDialog, ModuleConfigureWithoutATerminalFails) {
  const fs::path module = ORVANE_PLUGIN_FILE;
  void* handle = ::dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(handle, nullptr) << ::dlerror();
  using ConfigureFn = int32_t (*)(HINSTANCE, HWND);
  auto configure = reinterpret_cast<ConfigureFn>(::dlsym(handle, "Configure"));
  ASSERT_NE(configure, nullptr);

  StoreQuality(9);
  const std::optional<std::string> before = StoreText();
  const int savedIn = ::dup(STDIN_FILENO);
  const int devNull = ::open("/dev/null", O_RDONLY);
  ::dup2(devNull, STDIN_FILENO);
  const int32_t result = configure(static_cast<HINSTANCE>(handle), nullptr);
  ::dup2(savedIn, STDIN_FILENO);
  ::close(savedIn);
  ::close(devNull);
  ::dlclose(handle);
  EXPECT_EQ(result, -1);
  EXPECT_EQ(StoreText(), before);
}

}  // namespace
}  // namespace orvane::test_support
