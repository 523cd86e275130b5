// The two files between the suite and service_host.exe: the request (what
// the service is to start) and the result (what it saw). Both are lines of
// "key=value" closed by CR LF; a value has every backslash, line feed and
// carriage return written as \\, \n and \r, so any bytes fit on one line.
// Header-only: service_host.exe and e2e_tests.exe share it and nothing else.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace service_protocol {

// Request keys.
constexpr char kCommand[] = "command";          // the command line to start
constexpr char kDirectory[] = "directory";      // its working directory
constexpr char kRecordDir[] = "record_dir";     // LAUNCHER_E2E_RECORD_DIR for it
constexpr char kTimeLimitMs[] = "time_limit_ms";  // for the whole process tree
constexpr char kResult[] = "result";            // where the result goes
constexpr char kLeaveBoxes[] = "leave_boxes";   // 1: dialogs are recorded, never answered

// Result keys, in the order they are written; box_caption and box_text come
// once per dialog, in the order the dialogs appeared; done=1 is last.
constexpr char kStation[] = "station";            // UOI_NAME of the service's station
constexpr char kStationFlags[] = "station_flags";  // its UOI_FLAGS dwFlags
constexpr char kDesktop[] = "desktop";            // UOI_NAME of its thread's desktop
constexpr char kStarted[] = "started";            // 1: CreateProcessA succeeded
constexpr char kStartError[] = "start_error";
constexpr char kExitCode[] = "exit_code";
constexpr char kTimedOut[] = "timed_out";            // 1: the time limit ended it
constexpr char kChildrenKilled[] = "children_killed";  // 1: its children outlived the limit
constexpr char kBoxCaption[] = "box_caption";
constexpr char kBoxText[] = "box_text";
constexpr char kDone[] = "done";

using Lines = std::vector<std::pair<std::string, std::string>>;

inline std::string Escape(const std::string& value) {
    std::string out;
    for (char c : value) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\r')
            out += "\\r";
        else
            out += c;
    }
    return out;
}

inline std::string Unescape(const std::string& value) {
    std::string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        const char next = value[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

inline std::string Format(const Lines& lines) {
    std::string text;
    for (const auto& line : lines) text += line.first + "=" + Escape(line.second) + "\r\n";
    return text;
}

// Lines without "=" are passed over.
inline Lines Parse(const std::string& text) {
    Lines lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t equals = line.find('=');
        if (equals != std::string::npos)
            lines.emplace_back(line.substr(0, equals), Unescape(line.substr(equals + 1)));
        at = end + 1;
    }
    return lines;
}

inline std::string Value(const Lines& lines, const char* key) {
    for (const auto& line : lines)
        if (line.first == key) return line.second;
    return "";
}

}  // namespace service_protocol
