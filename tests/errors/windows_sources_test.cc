// The report's Windows sources under Wine.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "errors/win/errorsys.h"
#include "errors/win/windows_sources.h"
#include "win_test_paths.h"

namespace {

// The first processor's key, where the name test reads and writes ProcessorNameString.
constexpr char kCpuKey[] = "HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0";

// Replaces the processor name for the test's lifetime.
class CpuNameOverride {
 public:
  // Saves up to 512 bytes of the old value and whether there was one, then writes the given bytes
  // with their full length, so embedded NULs are stored as well.
  explicit CpuNameOverride(const std::string& bytes) {
    RegOpenKeyExA(HKEY_LOCAL_MACHINE, kCpuKey, 0, KEY_READ | KEY_WRITE, &key_);
    DWORD size = sizeof old_;
    had_ = RegQueryValueExA(key_, "ProcessorNameString", nullptr, nullptr,
                            reinterpret_cast<BYTE*>(old_), &size) == ERROR_SUCCESS;
    old_size_ = size;
    ok_ = RegSetValueExA(key_, "ProcessorNameString", 0, REG_SZ,
                         reinterpret_cast<const BYTE*>(bytes.data()),
                         static_cast<DWORD>(bytes.size())) == ERROR_SUCCESS;
  }
  // Puts back the saved bytes, or deletes the value if there was none before, so the registry is
  // as it was after each block.
  ~CpuNameOverride() {
    if (had_) {
      RegSetValueExA(key_, "ProcessorNameString", 0, REG_SZ, reinterpret_cast<BYTE*>(old_),
                     old_size_);
    } else {
      RegDeleteValueA(key_, "ProcessorNameString");
    }
    RegCloseKey(key_);
  }
  bool ok() const { return ok_; }

 private:
  HKEY key_ = nullptr;
  char old_[512] = {};
  DWORD old_size_ = 0;
  bool had_ = false;
  bool ok_ = false;
};

TEST(WindowsSources, ProcessorNameFromTheRegistry) {
  // Before any override, Wine's own value must give a non-empty name.
  EXPECT_FALSE(errors::GETCPU().empty()) << "Wine's registry holds a processor name";
  {
    // The 11 bytes hold "Test", a NUL, " CPU" and two NULs; the expected "Test CPU" shows that the
    // inner NUL is dropped and the trailing ones are ignored.
    CpuNameOverride name(std::string("Test\0 CPU\0\0", 11));
    ASSERT_TRUE(name.ok());
    EXPECT_EQ(errors::GETCPU(), "Test CPU");
  }
  {
    CpuNameOverride name("Other 2.0GHz");
    ASSERT_TRUE(name.ok());
    EXPECT_EQ(errors::GETCPU(), "Other 2.0GHz");
  }
}

TEST(WindowsSources, VersionMemoryAndSpeed) {
  // Not pinned to one system's figures: the record agrees with the older version query,
  // which packs the same major, minor and (on the NT family) build number.
  const errors::WindowsVersion v = errors::QueryWindowsVersion();
  // GetVersion packs the major version in the low byte of the low word, the minor version in its
  // high byte, and the build in the high word.
  const DWORD packed = GetVersion();
  EXPECT_EQ(v.major, LOBYTE(LOWORD(packed)));
  EXPECT_EQ(v.minor, HIBYTE(LOWORD(packed)));
  EXPECT_EQ(v.build, HIWORD(packed));
  EXPECT_GE(v.major, 5);
  EXPECT_TRUE(v.service_pack.empty() || v.service_pack.rfind("Service Pack ", 0) == 0)
      << v.service_pack;
  EXPECT_TRUE(errors::IsNtFamily());
  errors::WindowsSystem sys;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof status;
  ASSERT_TRUE(GlobalMemoryStatusEx(&status));
  EXPECT_EQ(sys.PhysicalMemory(), static_cast<double>(status.ullTotalPhys));
  const long mhz = sys.ProcessorMhz();
  EXPECT_GT(mhz, 100);
  EXPECT_LT(mhz, 20000);
  // Both resource kinds asked report 90.
  EXPECT_EQ(sys.FreeResources(0), 90);
  EXPECT_EQ(sys.FreeResources(2), 90);
  // Matches the test's own pointer width: 8 bytes give 64.
  EXPECT_EQ(sys.ProgramBits(), static_cast<int>(sizeof(void*) * 8));
  EXPECT_NE(sys.CompilerVersion().find("GNU C++"), std::string::npos);
}

TEST(WindowsSources, ProgramPathSizeAndDirectory) {
  errors::WindowsSystem sys;
  char path[MAX_PATH];
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  EXPECT_EQ(sys.ProgramPath(), path);
  std::string dir(path);
  // The directory is the module path up to its last backslash, without the backslash.
  dir = dir.substr(0, dir.rfind('\\'));
  EXPECT_EQ(errors::ErrorProgramDirectory(), dir);
  TempDir temp("errsize");
  const std::string file = temp.path() + "\\seven.bin";
  std::ofstream(file, std::ios::binary) << std::string(1234567, 'x');
  EXPECT_EQ(sys.FileSize(file), 1234567);
  // A missing file reports size 0 rather than an error.
  EXPECT_EQ(sys.FileSize(temp.path() + "\\missing.bin"), 0);
}

std::wstring Wide(const std::string& ansi) {
  // Widens each byte to one wide character, which is right only for ASCII.
  return std::wstring(ansi.begin(), ansi.end());  // the test's paths are plain ASCII
}

// The report's size line asks for the program file's size by its whole path, which may
// be longer than 260 characters.
TEST(WindowsSources, FileSizeOfAPathLongerThan260Characters) {
  errors::WindowsSystem sys;
  TempDir temp("errlong");
  std::vector<std::string> dirs;
  std::string dir = temp.path();
  while (dir.size() < 300) {
    dir += "\\" + std::string(60, 'd') + std::to_string(dirs.size());
    dirs.push_back(dir);
    ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + Wide(dir)).c_str(), nullptr)) << GetLastError();
  }
  const std::string file = dir + "\\xlsamples.exe";
  // The full file path must pass 260 characters, or the test would not test a long path at all.
  ASSERT_GT(file.size(), 260u);
  HANDLE h = CreateFileW((L"\\\\?\\" + Wide(file)).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  const std::string bytes(654321, 'x');
  DWORD written = 0;
  WriteFile(h, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(h);
  EXPECT_EQ(sys.FileSize(file), 654321);
  // A missing file under the long path also reports 0.
  EXPECT_EQ(sys.FileSize(dir + "\\missing.exe"), 0);
  DeleteFileW((L"\\\\?\\" + Wide(file)).c_str());
  // Directories are removed deepest first, because RemoveDirectoryW fails on one that is not
  // empty.
  for (auto d = dirs.rbegin(); d != dirs.rend(); ++d)
    RemoveDirectoryW((L"\\\\?\\" + Wide(*d)).c_str());
}

// Default handling only; the windows exist just for their titles and visibility.
LRESULT CALLBACK Plain(HWND h, UINT m, WPARAM w, LPARAM l) {
  return DefWindowProcA(h, m, w, l);
}

TEST(WindowsSources, WindowTitlesInZOrderWithoutRepeats) {
  errors::WindowsSystem sys;
  WNDCLASSA wc{};
  wc.lpfnWndProc = Plain;
  wc.hInstance = GetModuleHandleA(nullptr);
  wc.lpszClassName = "ErrTitlesTest";
  RegisterClassA(&wc);
  auto make = [&](const char* title, bool visible) {
    return CreateWindowA("ErrTitlesTest", title, WS_OVERLAPPEDWINDOW | (visible ? WS_VISIBLE : 0),
                         0, 0, 100, 100, nullptr, nullptr, wc.hInstance, nullptr);
  };
  // A hidden untitled window, a visible title with trailing spaces, a visible untitled window and
  // a visible "Titles A", made in that order.
  HWND hidden = make("", false);
  HWND padded = make("Titles A  ", true);
  HWND untitled = make("", true);
  HWND a = make("Titles A", true);
  // "Titles A" is made active last, so it must come first in the list.
  SetForegroundWindow(a);
  SetActiveWindow(a);
  ASSERT_EQ(GetActiveWindow(), a);
  const std::vector<std::string> titles = sys.WindowTitles();
  int a_count = 0, empty_count = 0;
  for (const std::string& t : titles) {
    if (t == "Titles A" || t == "Titles A  ") ++a_count;
    if (t.empty()) ++empty_count;
  }
  // The padded and plain titles give one entry between them, and exactly one empty entry shows up
  // in the whole list.
  EXPECT_EQ(a_count, 1);
  EXPECT_EQ(empty_count, 1);
  ASSERT_FALSE(titles.empty());
  EXPECT_EQ(titles[0], "Titles A");  // the active window is on top
  // Destroys the test windows so later tests do not see their titles.
  for (HWND w : {a, untitled, padded, hidden}) DestroyWindow(w);
}

}  // namespace
