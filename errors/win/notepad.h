// Opening a log file in the system's own Notepad. The program is named by its full path
// in the system directory (or, where it is missing there, the Windows directory), so a
// Notepad.exe lying in the program or the working directory is never the one started.
#pragma once

#include <windows.h>

#include <string>

namespace errors {

// The full path of the system's Notepad; empty when neither directory holds one.
std::string SystemNotepadPath();

// The command line that opens `file` in `notepad`: both quoted, so blanks in either path
// keep the arguments apart.
std::string NotepadCommandLine(const std::string& notepad, const std::string& file);

// Starts the system's Notepad on `file` with a normal window. Returns the process handle
// (the caller closes it), or nullptr when Notepad could not be started.
HANDLE StartSystemNotepad(const std::string& file);

}  // namespace errors
