// The configuration dialog for real, under Windows (wine on a virtual
// display): the module's Configure opens the platform's modal dialog from its
// own template 101, a helper thread finds it, reads the list back, changes the
// selection and ends it the way a user would, and the test checks the
// registry and Configure's result.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "plugin/config_dialog.h"
#include "plugin/exports.h"
#include "plugin/quality.h"
#include "plugin/resources/resource_ids.h"
#include "tests/plugin/quality_rows_expect.h"
#include "tests/plugin/quality_store.h"

namespace orvane::test_support {
namespace {

using ConfigureFn = int32_t (*)(HINSTANCE, HWND);
using Clock = std::chrono::steady_clock;


// How the user ends the dialog.
enum class Ending { kClickOk, kEnterKey, kClickCancel, kEscapeKey, kCloseBox };

struct Script {
  std::optional<int32_t> select;  // CB_SETCURSEL before ending; -1 clears
  int downKeys = 0;               // Down keys typed into the list before ending
  Ending ending = Ending::kClickOk;
  bool screenshot = false;
};

// What the helper thread saw of the open dialog.
struct Seen {
  bool found = false;
  std::string caption;
  bool parentDisabled = false;
  bool ownedByParent = false;
  bool atParentClientOrigin = false;
  std::vector<std::string> rows;
  LRESULT selection = -100;
  LRESULT selectionBeforeEnding = -100;
  bool endedByItself = false;
};

void ClearStore() { RegDeleteKeyA(HKEY_CURRENT_USER, kQualityKeyPath); }

bool KeyExists() {
  HKEY key = nullptr;
  if (RegOpenKeyExA(HKEY_CURRENT_USER, kQualityKeyPath, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS) return false;
  RegCloseKey(key);
  return true;
}

// The screenshot hand-over with the script that runs this program: a file
// says the dialog is up, the script answers with another once it has taken
// the picture. Without ORVANE_SCREENSHOT_DIR there is nobody to ask.
void AskForScreenshot() {
  const char* folder = std::getenv("ORVANE_SCREENSHOT_DIR");
  if (folder == nullptr || folder[0] == 0) return;
  const std::string open = std::string(folder) + "\\dialog-open";
  const std::string done = std::string(folder) + "\\dialog-shot";
  HANDLE marker = CreateFileA(open.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (marker == INVALID_HANDLE_VALUE) return;
  CloseHandle(marker);
  for (int i = 0; i < 200 && GetFileAttributesA(done.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(50);
}

// Waits for the dialog until it shows, Configure has returned without one,
// or twenty seconds pass.
HWND FindDialog(DWORD threadId, const std::atomic<bool>& configureReturned) {
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (Clock::now() < deadline && !configureReturned) {
    HWND dialog = FindWindowA("#32770", ORVANE_CONFIG_CAPTION);
    if (dialog != nullptr && GetWindowThreadProcessId(dialog, nullptr) == threadId && IsWindowVisible(dialog)) {
      return dialog;
    }
    Sleep(20);
  }
  return nullptr;
}

// The window with the keyboard focus on the dialog's thread.
HWND FocusOf(DWORD threadId) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(threadId, &info) ? info.hwndFocus : nullptr;
}

void PostKey(HWND window, WPARAM virtualKey) {
  PostMessageA(window, WM_KEYDOWN, virtualKey, 1);
  PostMessageA(window, WM_KEYUP, virtualKey, static_cast<LPARAM>(0xC0000001u));
}

void Drive(DWORD threadId, HWND parent, const Script& script, const std::atomic<bool>& configureReturned,
           Seen& seen) {
  HWND dialog = FindDialog(threadId, configureReturned);
  if (dialog == nullptr) return;
  seen.found = true;
  char caption[64] = {};
  GetWindowTextA(dialog, caption, sizeof caption);
  seen.caption = caption;
  seen.parentDisabled = !IsWindowEnabled(parent);
  seen.ownedByParent = GetWindow(dialog, GW_OWNER) == parent;
  // Template positions place the dialog's client area in the owner's.
  POINT parentOrigin{0, 0};
  ClientToScreen(parent, &parentOrigin);
  POINT dialogOrigin{0, 0};
  ClientToScreen(dialog, &dialogOrigin);
  seen.atParentClientOrigin = dialogOrigin.x == parentOrigin.x && dialogOrigin.y == parentOrigin.y;


  HWND list = GetDlgItem(dialog, IDC_QUALITY);
  const LRESULT count = SendMessageA(list, CB_GETCOUNT, 0, 0);
  for (LRESULT row = 0; row < count; ++row) {
    char text[64];
    std::fill(std::begin(text), std::end(text), '\xFF');
    SendMessageA(list, CB_GETLBTEXT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(text));
    seen.rows.emplace_back(text);
  }
  seen.selection = SendMessageA(list, CB_GETCURSEL, 0, 0);

  if (script.screenshot) {
    Sleep(300);  // let it paint
    AskForScreenshot();
  }
  if (script.select) SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(*script.select), 0);
  for (int i = 0; i < script.downKeys; ++i) PostKey(list, VK_DOWN);
  // The keys are handled in order on the dialog's thread; wait for them.
  for (int i = 0; i < 100 && script.downKeys > 0 &&
                  SendMessageA(list, CB_GETCURSEL, 0, 0) != seen.selection + script.downKeys;
       ++i) {
    Sleep(20);
  }
  seen.selectionBeforeEnding = SendMessageA(list, CB_GETCURSEL, 0, 0);

  switch (script.ending) {
    case Ending::kClickOk: PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0); break;
    case Ending::kClickCancel: PostMessageA(GetDlgItem(dialog, IDCANCEL), BM_CLICK, 0, 0); break;
    case Ending::kEnterKey: PostKey(FocusOf(threadId) ? FocusOf(threadId) : dialog, VK_RETURN); break;
    case Ending::kEscapeKey: PostKey(FocusOf(threadId) ? FocusOf(threadId) : dialog, VK_ESCAPE); break;
    case Ending::kCloseBox: PostMessageA(dialog, WM_SYSCOMMAND, SC_CLOSE, 0); break;
  }
  // A dialog that did not end would hold the test for ever: end it anyway,
  // and let the test see that it had to.
  for (int i = 0; i < 250 && IsWindow(dialog); ++i) Sleep(20);
  seen.endedByItself = !IsWindow(dialog);

  if (!seen.endedByItself) PostMessageA(dialog, WM_COMMAND, IDCANCEL, 0);
}

LRESULT CALLBACK HostWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcA(window, message, wParam, lParam);
}

// A top-level window of the host, as the player's own.
class HostWindow {
 public:
  HostWindow() {
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = HostWindowProc;
    windowClass.hInstance = GetModuleHandleA(nullptr);
    windowClass.lpszClassName = "OrvaneTestHost";
    windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    RegisterClassA(&windowClass);
    window_ = CreateWindowExA(0, "OrvaneTestHost", "Orvane", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40,
                              520, 380, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
  }
  ~HostWindow() {
    if (window_ != nullptr) DestroyWindow(window_);
  }
  HostWindow(const HostWindow&) = delete;
  HostWindow& operator=(const HostWindow&) = delete;
  HWND get() const { return window_; }

 private:
  HWND window_;
};

struct Outcome {
  int32_t result = -100;
  Seen seen;
};

Outcome RunDialog(ConfigureFn configure, HINSTANCE instance, const Script& script) {
  HostWindow host;
  Outcome outcome;
  const DWORD threadId = GetCurrentThreadId();
  std::atomic<bool> configureReturned{false};
  std::thread driver([&] { Drive(threadId, host.get(), script, configureReturned, outcome.seen); });
  outcome.result = configure(instance, host.get());
  configureReturned = true;
  driver.join();
  return outcome;
}

// The plug-in in bin/, as the build made it for users.
std::string PluginFile() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  const std::string self = path;
  return self.substr(0, self.find_last_of("\\/")) + "\\" ORVANE_BIN_FROM_TEST "\\orvane_mp3.dll";
}

class ConfigDialogWin32 : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA(PluginFile().c_str());
    ASSERT_NE(module_, nullptr);
    configure_ = reinterpret_cast<ConfigureFn>(reinterpret_cast<void*>(GetProcAddress(module_, "Configure")));
    ASSERT_NE(configure_, nullptr);
    ClearStore();
  }
  void TearDown() override {
    ClearStore();
    if (module_ != nullptr) FreeLibrary(module_);
  }

  Outcome Run(const Script& script) { return RunDialog(configure_, module_, script); }

  HMODULE module_ = nullptr;
  ConfigureFn configure_ = nullptr;
};

TEST_F(ConfigDialogWin32, OpensFromTheModulesTemplateWithTheTwentyEightRows) {
  StoreQuality(9);
  Script script;
  script.ending = Ending::kClickCancel;
  script.screenshot = true;
  const Outcome o = Run(script);
  ASSERT_TRUE(o.seen.found);
  EXPECT_EQ(o.seen.caption, "LAME Configuration");
  EXPECT_TRUE(o.seen.parentDisabled);
  EXPECT_TRUE(o.seen.ownedByParent);
  EXPECT_TRUE(o.seen.atParentClientOrigin);
  ASSERT_EQ(o.seen.rows.size(), 28u);
  for (size_t row = 0; row < 28; ++row) EXPECT_EQ(o.seen.rows[row], kExpectedRows[row]) << row;
  EXPECT_EQ(o.seen.selection, 9);  // CBR 160 kbps
  EXPECT_TRUE(o.seen.endedByItself);
  EXPECT_EQ(o.result, 0);
}

TEST_F(ConfigDialogWin32, OpensOnTheStoredRow) {
  struct Row {
    std::optional<int32_t> stored;
    LRESULT selection;
    const char* why;
  };
  const Row cases[] = {
      {std::nullopt, 25, "nothing stored, nothing chosen since load"},
      {40, 25, "past the rows: the load makes it 25"},
      {27, 27, "the last row"},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.why);
    ClearStore();
    if (c.stored) StoreQuality(*c.stored);
    Script script;
    script.ending = Ending::kEscapeKey;
    const Outcome o = Run(script);
    ASSERT_TRUE(o.seen.found);
    EXPECT_EQ(o.seen.selection, c.selection);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(StoredQuality(), c.stored);
  }
}

TEST_F(ConfigDialogWin32, OkWithoutAChangeWritesTheUnchangedValueAndCreatesTheKey) {
  ASSERT_FALSE(KeyExists());
  Script script;
  script.ending = Ending::kClickOk;
  const Outcome o = Run(script);
  ASSERT_TRUE(o.seen.found);
  EXPECT_TRUE(o.seen.endedByItself);
  EXPECT_EQ(o.result, 0);
  EXPECT_EQ(StoredQuality(), 25);
}

TEST_F(ConfigDialogWin32, OkStoresTheChosenRow) {
  struct Row {
    const char* why;
    Script script;
    int32_t stored;
  };
  const Row cases[] = {
      {"chosen, OK clicked", {3, 0, Ending::kClickOk, false}, 3},
      {"chosen, Enter", {0, 0, Ending::kEnterKey, false}, 0},
      {"two Down keys, OK clicked", {std::nullopt, 2, Ending::kClickOk, false}, 11},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.why);
    StoreQuality(9);
    const Outcome o = Run(c.script);
    ASSERT_TRUE(o.seen.found);
    EXPECT_EQ(o.seen.selectionBeforeEnding, c.stored);
    EXPECT_TRUE(o.seen.endedByItself);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(StoredQuality(), c.stored);
  }
}

TEST_F(ConfigDialogWin32, CancelEscapeAndTheCloseBoxStoreNothing) {
  struct Row {
    const char* why;
    Ending ending;
  };
  const Row cases[] = {
      {"Cancel clicked", Ending::kClickCancel},
      {"Escape", Ending::kEscapeKey},
      {"close box", Ending::kCloseBox},
  };
  for (const Row& c : cases) {
    SCOPED_TRACE(c.why);
    // Nothing stored: the key does not appear.
    ClearStore();
    Script script;
    script.select = 3;
    script.ending = c.ending;
    Outcome o = Run(script);
    ASSERT_TRUE(o.seen.found);
    EXPECT_TRUE(o.seen.endedByItself);
    EXPECT_EQ(o.result, 0);
    EXPECT_FALSE(KeyExists());
    // 9 stored: it stays.
    StoreQuality(9);
    o = Run(script);
    EXPECT_TRUE(o.seen.endedByItself);
    EXPECT_EQ(o.result, 0);
    EXPECT_EQ(StoredQuality(), 9);
  }
}

TEST_F(ConfigDialogWin32, ModuleWithoutTheTemplateFails) {
  // This program holds no dialog 101: the platform's failure value, no dialog.
  const Outcome o = RunDialog(configure_, GetModuleHandleA(nullptr), Script{});
  EXPECT_EQ(o.result, -1);
  EXPECT_FALSE(o.seen.found);
  EXPECT_FALSE(KeyExists());
}

// The dialog's code linked into this program (its own QualityIndex, which the
// module keeps out of reach) with the module's template: OK while the list
// has no selection stores nothing and leaves QualityIndex as it was.
TEST_F(ConfigDialogWin32, OkWithoutASelectionStoresNothing) {
  plugin::QualityIndex = -1;  // no stored value will replace it
  Script script;
  script.ending = Ending::kClickOk;
  const Outcome o = RunDialog(::Configure, module_, script);
  ASSERT_TRUE(o.seen.found);
  EXPECT_EQ(o.seen.selection, CB_ERR);
  EXPECT_TRUE(o.seen.endedByItself);
  EXPECT_EQ(o.result, 0);
  EXPECT_FALSE(KeyExists());
  EXPECT_EQ(plugin::QualityIndex, -1);
  plugin::QualityIndex = plugin::kDefaultQualityIndex;
}

}  // namespace
}  // namespace orvane::test_support
