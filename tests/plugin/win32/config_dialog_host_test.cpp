// The host's road to the dialog under Windows: orvane-encode --configure opens
// the plug-in's real dialog over its own window; the user picks a row and
// presses OK; the program reports the choice, and its next encoding run uses
// it (the real LAME DLL writes frames at that bitrate).
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/little_endian.h"
#include "plugin/resources/resource_ids.h"
#include "tests/plugin/quality_store.h"

namespace orvane::test_support {
namespace {

using Clock = std::chrono::steady_clock;

// This test program's folder, where its fixtures go.
std::string TestFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  std::string folder = path;
  return folder.substr(0, folder.find_last_of("\\/"));
}

// bin/, where orvane-encode sits with the plug-in and lame_enc.dll.
std::string ProgramFolder() { return TestFolder() + "\\" ORVANE_BIN_FROM_TEST; }

// A process of the host with its standard output read through a pipe.
class HostProcess {
 public:
  explicit HostProcess(const std::string& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    HANDLE writeEnd = nullptr;
    if (!CreatePipe(&read_, &writeEnd, &inherit, 0)) return;
    SetHandleInformation(read_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = writeEnd;
    startup.hStdError = writeEnd;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    std::string command = "\"" + ProgramFolder() + "\\orvane-encode.exe\" " + arguments;
    if (CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, ProgramFolder().c_str(),
                       &startup, &info_)) {
      started_ = true;
    }
    CloseHandle(writeEnd);
  }
  ~HostProcess() {
    if (started_) {
      if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(info_.hProcess, 99);
      CloseHandle(info_.hProcess);
      CloseHandle(info_.hThread);
    }
    if (read_ != nullptr) CloseHandle(read_);
  }
  HostProcess(const HostProcess&) = delete;
  HostProcess& operator=(const HostProcess&) = delete;

  bool started() const { return started_; }
  DWORD processId() const { return info_.dwProcessId; }
  bool Running() const { return started_ && WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT; }

  // Reads the output to its end and waits for the exit; the exit code, or
  // -1 when the program did not end within a minute.
  int Finish() {
    char buffer[4096];
    DWORD n = 0;
    while (ReadFile(read_, buffer, sizeof buffer, &n, nullptr) && n > 0) output.append(buffer, n);
    if (WaitForSingleObject(info_.hProcess, 60000) != WAIT_OBJECT_0) return -1;
    DWORD code = 0;
    GetExitCodeProcess(info_.hProcess, &code);
    return static_cast<int>(code);
  }

  std::string output;

 private:
  HANDLE read_ = nullptr;
  PROCESS_INFORMATION info_{};
  bool started_ = false;
};

HWND FindDialogOf(const HostProcess& host) {
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (Clock::now() < deadline && host.Running()) {
    HWND dialog = FindWindowA("#32770", ORVANE_CONFIG_CAPTION);
    DWORD owner = 0;
    if (dialog != nullptr) GetWindowThreadProcessId(dialog, &owner);
    if (dialog != nullptr && owner == host.processId() && IsWindowVisible(dialog)) return dialog;
    Sleep(20);
  }
  return nullptr;
}

void ClearStore() { RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Orvane"); }

// Two seconds of a 440 Hz tone, 44.1 kHz stereo, 16-bit.
void WriteToneWav(const std::string& file) {
  constexpr uint32_t kRate = 44100;
  constexpr uint32_t kFrames = 2 * kRate;
  std::vector<uint8_t> wav(44 + kFrames * 4);
  auto put32 = [&](size_t at, uint32_t v) { platform::WriteLE32(&wav[at], v); };
  auto put16 = [&](size_t at, uint16_t v) { platform::WriteLE16(&wav[at], v); };
  std::copy_n("RIFF", 4, wav.begin());
  put32(4, static_cast<uint32_t>(wav.size() - 8));
  std::copy_n("WAVEfmt ", 8, wav.begin() + 8);
  put32(16, 16);
  put16(20, 1);
  put16(22, 2);
  put32(24, kRate);
  put32(28, kRate * 4);
  put16(32, 4);
  put16(34, 16);
  std::copy_n("data", 4, wav.begin() + 36);
  put32(40, kFrames * 4);
  for (uint32_t i = 0; i < kFrames; ++i) {
    const auto sample = static_cast<int16_t>(12000 * std::sin(2 * 3.14159265358979 * 440 * i / kRate));
    put16(44 + i * 4, static_cast<uint16_t>(sample));
    put16(46 + i * 4, static_cast<uint16_t>(sample));
  }
  std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(wav.data()),
                                              static_cast<std::streamsize>(wav.size()));
}

// The bitrates (kbps) of the first frames of an MPEG-1 Layer III stream at
// 44.1 kHz, walked frame by frame from the first frame sync.
std::vector<int> FirstFrameBitrates(const std::string& file, int frames) {
  static const int kBitrates[16] = {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0};
  std::ifstream in(file, std::ios::binary);
  const std::vector<uint8_t> b{std::istreambuf_iterator<char>(in), {}};
  std::vector<int> found;
  size_t at = 0;
  while (at + 4 <= b.size() && !(b[at] == 0xFF && (b[at + 1] & 0xFE) == 0xFA)) ++at;
  while (static_cast<int>(found.size()) < frames && at + 4 <= b.size()) {
    // 0xFFFA/0xFFFB: MPEG-1 Layer III; sample-rate index 0 is 44.1 kHz.
    if (b[at] != 0xFF || (b[at + 1] & 0xFE) != 0xFA || ((b[at + 2] >> 2) & 3) != 0) break;
    const int kbps = kBitrates[b[at + 2] >> 4];
    if (kbps == 0) break;
    found.push_back(kbps);
    at += static_cast<size_t>(144 * kbps * 1000 / 44100 + ((b[at + 2] >> 1) & 1));
  }
  return found;
}

class ConfigDialogHost : public ::testing::Test {
 protected:
  void SetUp() override { ClearStore(); }
  void TearDown() override { ClearStore(); }
};

TEST_F(ConfigDialogHost, ChoiceMadeInTheHostsDialogEncodesTheNextRun) {
  HostProcess configure("--configure");
  ASSERT_TRUE(configure.started());
  HWND dialog = FindDialogOf(configure);
  ASSERT_NE(dialog, nullptr) << "no dialog; the program said: " << configure.output;
  HWND list = GetDlgItem(dialog, IDC_QUALITY);
  EXPECT_EQ(SendMessageA(list, CB_GETCOUNT, 0, 0), 28);
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 25);  // nothing stored
  SendMessageA(list, CB_SETCURSEL, 10, 0);                // CBR 192 kbps
  PostMessageA(GetDlgItem(dialog, IDOK), BM_CLICK, 0, 0);
  EXPECT_EQ(configure.Finish(), 0) << configure.output;
  // Closing the dialog with a choice is success, and success is silent.
  EXPECT_EQ(configure.output, "");
  EXPECT_EQ(StoredQuality(), 10);

  const std::string folder = TestFolder();
  const std::string wav = folder + "\\config-dialog-tone.wav";
  const std::string base = folder + "\\config-dialog-tone";
  WriteToneWav(wav);
  HostProcess encode("-q -o \"" + base + "\" \"" + wav + "\"");
  ASSERT_TRUE(encode.started());
  EXPECT_EQ(encode.Finish(), 0) << encode.output;
  const std::vector<int> bitrates = FirstFrameBitrates(base + ".mp3", 20);
  ASSERT_EQ(bitrates.size(), 20u);
  for (int kbps : bitrates) EXPECT_EQ(kbps, 192);
  DeleteFileA(wav.c_str());
  DeleteFileA((base + ".mp3").c_str());
}

TEST_F(ConfigDialogHost, EscapeInTheHostsDialogKeepsTheStoredChoice) {
  HostProcess set("--set-quality 4");
  ASSERT_TRUE(set.started());
  ASSERT_EQ(set.Finish(), 0) << set.output;

  HostProcess configure("--configure");
  ASSERT_TRUE(configure.started());
  HWND dialog = FindDialogOf(configure);
  ASSERT_NE(dialog, nullptr) << configure.output;
  HWND list = GetDlgItem(dialog, IDC_QUALITY);
  EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 4);
  SendMessageA(list, CB_SETCURSEL, 20, 0);
  GUITHREADINFO focus{};
  focus.cbSize = sizeof focus;
  const DWORD thread = GetWindowThreadProcessId(dialog, nullptr);
  HWND target = GetGUIThreadInfo(thread, &focus) && focus.hwndFocus ? focus.hwndFocus : dialog;
  PostMessageA(target, WM_KEYDOWN, VK_ESCAPE, 1);
  EXPECT_EQ(configure.Finish(), 0) << configure.output;
  EXPECT_EQ(configure.output, "");
  EXPECT_EQ(StoredQuality(), 4);
}

}  // namespace
}  // namespace orvane::test_support
