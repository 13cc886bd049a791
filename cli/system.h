// The few system services the command needs and the library does not offer
// publicly. One backend file per system is compiled in. Paths are narrow
// strings in the system code page, as the library takes them.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace ekzip::cli {

// The process's current folder, or empty when it cannot be had.
std::string CurrentFolder();
// Whether the path names an existing folder, or an existing file that is
// not a folder (links followed).
bool IsFolder(const std::string& path);
bool IsFile(const std::string& path);
// Whether anything stands at the path, a link to nothing included.
bool PathExists(const std::string& path);
// The names in a folder, "." and ".." left out; empty when it cannot be read.
std::vector<std::string> FolderNames(const std::string& folder);

// Whether standard error is a terminal (the progress line needs one), or
// standard output (an archive is never written to one).
bool IsStderrTerminal();
bool IsStdoutTerminal();

// Standard input and output carry bytes unchanged (Windows would otherwise
// translate line ends in them).
void UseBinaryStandardStreams();

// Writes all the bytes to standard output, without a buffer of its own;
// false when they could not all be written.
bool WriteToStdout(const void* bytes, size_t count);

// A new, empty file in the temporary folder that only this user can read,
// made under a name no other process holds; empty when none could be made.
// record(path) runs before any stop request is let through, so that no
// interruption falls between making the file and knowing it is ours.
std::string CreatePrivateTempFile(void (*record)(const char* path));

// Writes a line feed to standard error; safe in a signal handler.
void WriteLineFeedToStderr();
// Removes the file at path, ignoring failure; safe in a signal handler.
void RemoveFileInHandler(const char* path);

// Has clean_up called (in a signal handler, so it must be async-signal-safe)
// when the process is asked to stop in a way that can be caught: SIGINT,
// SIGTERM, SIGHUP, SIGQUIT and SIGPIPE on POSIX, the console's control
// events on Windows. The process then ends as that request would have ended
// it. A signal the command was started to ignore (nohup, a background job
// of a shell without job control) stays ignored.
void CallOnStopRequest(void (*clean_up)());

// Whether a person is there to answer: standard input and standard error
// are both terminals (a pipe or a log never gets a question).
bool IsInteractive();

// Shows the prompt on the terminal and reads one line from it, without its
// line feed. Without a terminal nothing is shown or read and the result is
// empty, so the call never blocks; it is empty too when the terminal's
// input ends before anything was typed.
std::optional<std::string> ReadLineOnTerminal(const std::string& prompt);

enum class Answer { kYes, kNo, kNoTerminal };

// Whether an answer typed by a person means yes: "y" or "yes" in any case,
// blanks and a carriage return around it allowed. Anything else is No.
inline bool IsYes(const std::string& typed) {
    size_t begin = typed.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return false;
    size_t end = typed.find_last_not_of(" \t\r") + 1;
    std::string word = typed.substr(begin, end - begin);
    for (char& ch : word)
        ch = static_cast<char>(ch >= 'A' && ch <= 'Z' ? ch - 'A' + 'a' : ch);
    return word == "y" || word == "yes";
}

// Shows the question on the terminal and reads a y/n answer from it.
inline Answer AskOnTerminal(const std::string& question) {
    std::optional<std::string> typed = ReadLineOnTerminal("ekzip: " + question + " [y/N] ");
    if (!typed)
        return Answer::kNoTerminal;
    return IsYes(*typed) ? Answer::kYes : Answer::kNo;
}

} // namespace ekzip::cli
