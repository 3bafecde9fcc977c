// The system services the portable layers need besides files (env.h): the local time,
// ending the process, a stop message that needs no window of ours, 64-bit seeks on a
// stdio stream, the path separator, and the system's own conversion of a code page's
// bytes to its ANSI page. Each has one implementation per system (system_windows.cc,
// system_posix.cc); no portable layer asks which system it runs on.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace platform {

#ifdef _WIN32
inline constexpr char kPathSeparator = '\\';
#else
inline constexpr char kPathSeparator = '/';
#endif

// The broken-down local time of t.
std::tm LocalTime(std::time_t t);

// Ends the process at once with exit_code: no destructors and no atexit handlers run.
[[noreturn]] void EndProcess(int exit_code);

// A stop message: on Windows a modal message box with the stop icon, owned by the
// active window; elsewhere "title: text" on stderr.
void ShowStopMessage(const std::string& title, const std::string& text);

// Moves a stdio stream to an absolute offset (past 2 GB too); 0, or non-zero as fseek.
int SeekStream(std::FILE* stream, int64_t offset);

// Where the system converts a code page's bytes to its ANSI page (Windows): *out gets
// text converted one byte for one byte ('?' for a byte without an equivalent, or a lead
// byte of a double-byte page), from code_page, or from the system's OEM page when
// code_page is 0; the answer is true. Where it does not, false, and the caller converts.
bool SystemTextToAnsi(std::string_view text, int code_page, std::string* out);

}  // namespace platform
