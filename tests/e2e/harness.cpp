#include "harness.h"

#include <sddl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>

bool operator==(const SeenBox& a, const SeenBox& b) {
    return a.caption == b.caption && a.text == b.text && a.buttons == b.buttons &&
           a.owned == b.owned;
}

void PrintTo(const SeenBox& box, std::ostream* out) {
    *out << "{caption \"" << ShowLineFeeds(box.caption) << "\", text \""
         << ShowLineFeeds(box.text) << "\", buttons [";
    for (size_t i = 0; i < box.buttons.size(); ++i) *out << (i ? " " : "") << box.buttons[i];
    *out << "], " << (box.owned ? "owned" : "no owner") << "}";
}

namespace e2e {

namespace {

// Keys the suite arranges; each test starts without them and gets back
// afterwards whatever was there before it.
const char* const kManagedKeys[] = {"SOFTWARE\\Novell", "SOFTWARE\\Corvalin"};
const char kEventSourceKey[] =
    "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Corvalin Tessarin Setup";

int g_scratchCounter = 0;

std::string Escaped(const std::string& bytes) {
    std::string out;
    char hex[8];
    for (unsigned char c : bytes) {
        if (c == '\\') {
            out += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

// The file helpers go through the wide calls so that a test can make and
// list paths longer than the ANSI calls take. A long absolute path gets the
// \\?\ prefix (from 248 characters, where CreateDirectory stops taking
// plain paths); a shorter one is passed as it is.
std::wstring WidePath(const std::string& path) {
    std::wstring wide;
    if (path.size() >= MAX_PATH - 12 && path.size() > 2 && path[1] == ':' && path[2] == '\\')
        wide = L"\\\\?\\";
    if (path.empty()) return wide;
    const int n = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), nullptr, 0);
    std::wstring converted(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), &converted[0], n);
    return wide + converted;
}

std::string AnsiName(const wchar_t* name) {
    char buffer[MAX_PATH * 4];
    const int n = WideCharToMultiByte(CP_ACP, 0, name, -1, buffer, sizeof buffer, nullptr, nullptr);
    return n > 0 ? std::string(buffer) : std::string();
}

void ListInto(const std::string& root, const std::string& relative,
              const std::set<std::string>& skip, Tree* tree) {
    const std::string dir = relative.empty() ? root : root + "\\" + relative;
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(WidePath(dir + "\\*").c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE) return;
    do {
        const std::string name = AnsiName(entry.cFileName);
        if (name == "." || name == "..") continue;
        const std::string path = relative.empty() ? name : relative + "\\" + name;
        if (skip.count(path)) continue;
        TreeEntry item;
        item.directory = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        item.readOnly = (entry.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0;
        if (!item.directory) item.bytes = ReadBytes(root + "\\" + path);
        (*tree)[path] = item;
        if (item.directory) ListInto(root, path, skip, tree);
    } while (FindNextFileW(search, &entry));
    FindClose(search);
}

bool ReadRegKey(HKEY key, RegKey* out) {
    for (DWORD i = 0;; ++i) {
        char name[16384];
        DWORD nameLength = sizeof name;
        DWORD type = 0;
        DWORD size = 0;
        if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, nullptr, &size) !=
            ERROR_SUCCESS)
            break;
        RegValue value;
        value.name.assign(name, nameLength);
        value.type = type;
        value.data.resize(size);
        DWORD dataSize = size;
        nameLength = sizeof name;
        RegEnumValueA(key, i, name, &nameLength, nullptr, &type,
                      reinterpret_cast<BYTE*>(value.data.empty() ? nullptr : &value.data[0]),
                      &dataSize);
        value.data.resize(dataSize);
        out->values.push_back(value);
    }
    for (DWORD i = 0;; ++i) {
        char name[256];
        DWORD nameLength = sizeof name;
        if (RegEnumKeyExA(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            break;
        HKEY sub;
        if (RegOpenKeyExA(key, name, 0, KEY_READ, &sub) != ERROR_SUCCESS) continue;
        RegKey child;
        ReadRegKey(sub, &child);
        RegCloseKey(sub);
        out->subkeys.emplace_back(std::string(name, nameLength), child);
    }
    return true;
}

void DeleteSubkeys(HKEY key) {
    for (;;) {
        char name[256];
        DWORD nameLength = sizeof name;
        if (RegEnumKeyExA(key, 0, name, &nameLength, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS)
            return;
        HKEY sub;
        if (RegOpenKeyExA(key, name, 0, KEY_ALL_ACCESS, &sub) == ERROR_SUCCESS) {
            DeleteSubkeys(sub);
            RegCloseKey(sub);
        }
        if (RegDeleteKeyA(key, name) != ERROR_SUCCESS) return;
    }
}

void WriteRegKey(HKEY key, const RegKey& tree) {
    for (const RegValue& value : tree.values)
        RegSetValueExA(key, value.name.c_str(), 0, value.type,
                       reinterpret_cast<const BYTE*>(value.data.data()),
                       static_cast<DWORD>(value.data.size()));
    for (const auto& sub : tree.subkeys) {
        HKEY child;
        if (RegCreateKeyExA(key, sub.first.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &child,
                            nullptr) == ERROR_SUCCESS) {
            WriteRegKey(child, sub.second);
            RegCloseKey(child);
        }
    }
}

std::string QueryString(HKEY root, const char* path, const char* name) {
    HKEY key;
    if (RegOpenKeyExA(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS) return "";
    char buffer[1024] = "";
    DWORD size = sizeof buffer - 1;
    DWORD type = 0;
    LONG status = RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (status != ERROR_SUCCESS) return "";
    buffer[size < sizeof buffer ? size : sizeof buffer - 1] = '\0';
    return buffer;
}

}  // namespace

BuiltPrograms& Built() {
    static BuiltPrograms built;
    return built;
}

bool UnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

bool UnderWow64() {
    BOOL wow64 = FALSE;
    IsWow64Process(GetCurrentProcess(), &wow64);
    return wow64 != FALSE;
}

bool MachineStateAllowed() {
    if (UnderWine()) return true;
    char value[8] = "";
    DWORD n = GetEnvironmentVariableA("LAUNCHER_E2E_ALLOW_HKLM", value, sizeof value);
    return n == 1 && value[0] == '1';
}

unsigned SystemLanguage() { return GetSystemDefaultLangID(); }

std::string LanguageSection() { return std::to_string(SystemLanguage()); }

// ----- files -----------------------------------------------------------------

void WriteBytes(const std::string& path, const std::string& bytes) {
    HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot write " << path << " (error " << GetLastError() << ")";
        return;
    }
    DWORD written = 0;
    WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
    CloseHandle(file);
}

std::string ReadBytes(const std::string& path) {
    HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return "";
    std::string bytes;
    char buffer[65536];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0) bytes.append(buffer, got);
    CloseHandle(file);
    return bytes;
}

bool Exists(const std::string& path) {
    return GetFileAttributesW(WidePath(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

void MakeDirectories(const std::string& path) {
    for (size_t i = 3; i <= path.size(); ++i) {
        if (i == path.size() || path[i] == '\\')
            CreateDirectoryW(WidePath(path.substr(0, i)).c_str(), nullptr);
    }
}

void RemoveTree(const std::string& path) {
    const std::wstring wide = WidePath(path);
    DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return;
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        DeleteFileW(wide.c_str());
        return;
    }
    WIN32_FIND_DATAW entry;
    HANDLE search = FindFirstFileW(WidePath(path + "\\*").c_str(), &entry);
    if (search != INVALID_HANDLE_VALUE) {
        do {
            const std::string name = AnsiName(entry.cFileName);
            if (name != "." && name != "..") RemoveTree(path + "\\" + name);
        } while (FindNextFileW(search, &entry));
        FindClose(search);
    }
    RemoveDirectoryW(wide.c_str());
}

Tree ListTree(const std::string& root, const std::set<std::string>& skip) {
    Tree tree;
    ListInto(root, "", skip, &tree);
    return tree;
}

std::string Describe(const Tree& tree) {
    std::ostringstream out;
    for (const auto& item : tree) {
        out << item.first;
        if (item.second.directory) {
            out << "\\\n";
            continue;
        }
        out << (item.second.readOnly ? "  [read-only]" : "") << "  " << item.second.bytes.size()
            << " bytes  ";
        if (item.second.bytes.size() <= 96) {
            out << '"' << Escaped(item.second.bytes) << '"';
        } else {
            unsigned hash = 2166136261u;  // FNV-1a
            for (unsigned char c : item.second.bytes) hash = (hash ^ c) * 16777619u;
            char hex[16];
            std::snprintf(hex, sizeof hex, "%08X", hash);
            out << "hash " << hex;
        }
        out << "\n";
    }
    return out.str();
}

std::string UnixNameOf(const std::string& path) {
    typedef char*(CDECL * UnixNameCall)(const WCHAR*);
    UnixNameCall call = reinterpret_cast<UnixNameCall>(reinterpret_cast<void*>(
        GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_unix_file_name")));
    if (!call) return "";
    char* unix = call(WidePath(path).c_str());
    if (!unix) return "";
    std::string name = unix;
    HeapFree(GetProcessHeap(), 0, unix);
    return name;
}

bool RunUnixCommand(const std::string& line, const std::function<bool()>& until) {
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started = {};
    std::string writable = line;
    if (!CreateProcessA(nullptr, &writable[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &started))
        return false;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    // Wine's handle of a Unix program does not wait for it.
    for (int tries = 0; tries < 100; ++tries) {
        if (until()) return true;
        Sleep(50);
    }
    return until();
}

// ----- registry --------------------------------------------------------------

bool ReadRegTree(HKEY root, const std::string& path, RegKey* out) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
    *out = RegKey();
    ReadRegKey(key, out);
    RegCloseKey(key);
    return true;
}

void DeleteRegTree(HKEY root, const std::string& path) {
    HKEY key;
    if (RegOpenKeyExA(root, path.c_str(), 0, KEY_ALL_ACCESS, &key) != ERROR_SUCCESS) return;
    DeleteSubkeys(key);
    RegCloseKey(key);
    RegDeleteKeyA(root, path.c_str());
}

void WriteRegTree(HKEY root, const std::string& path, const RegKey& tree) {
    HKEY key;
    if (RegCreateKeyExA(root, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        ADD_FAILURE() << "cannot create HKLM\\" << path;
        return;
    }
    WriteRegKey(key, tree);
    RegCloseKey(key);
}

std::string DwordBytes(DWORD value) {
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// ----- stand-ins' log ----------------------------------------------------------

bool operator==(const Record& a, const Record& b) {
    return a.event == b.event && a.name == b.name && a.commandLine == b.commandLine &&
           a.directory == b.directory;
}

void PrintTo(const Record& record, std::ostream* out) {
    *out << "{" << record.event << " " << record.name << ", command line \""
         << Escaped(record.commandLine.size() > 300
                        ? record.commandLine.substr(0, 300) + "...(" +
                              std::to_string(record.commandLine.size()) + " bytes)"
                        : record.commandLine)
         << "\", in \"" << Escaped(record.directory) << "\"";
    // Only a recorded record has these; == does not compare them.
    if (record.codePage != 0)
        *out << ", startup flags " << record.startupFlags << " show " << record.showWindow
             << ", languages " << record.systemLanguage << "/" << record.userLanguage
             << " code page " << record.codePage;
    *out << "}";
}

// ----- the run log -------------------------------------------------------------

// A CMTrace line: <![LOG[text]LOG]!><time="HH:MM:SS.mmm+bias" date="MM-DD-YYYY"
// component="setup" context="" type="N" thread="pid" file="">
static bool ParseCmtraceLine(const std::string& line, LogLine* parsed) {
    static const std::string open = "<![LOG[";
    static const std::string close = "]LOG]!><time=\"";
    const size_t textEnd = line.rfind(close);
    if (line.compare(0, open.size(), open) != 0 || textEnd == std::string::npos) return false;
    parsed->text = line.substr(open.size(), textEnd - open.size());
    const std::string rest = line.substr(textEnd + close.size());
    // HH:MM:SS.mmm, a sign and three digits of bias, then the fields in their order.
    const bool timeShaped = rest.size() > 17 && rest[2] == ':' && rest[5] == ':' && rest[8] == '.' &&
                            (rest[12] == '+' || rest[12] == '-') && rest[16] == '"';
    const std::string dateStart = " date=\"";
    if (!timeShaped || rest.compare(17, dateStart.size(), dateStart) != 0) return false;
    const std::string date = rest.substr(17 + dateStart.size(), 10);
    if (date.size() != 10 || date[2] != '-' || date[5] != '-') return false;
    parsed->stamp = date.substr(6, 4) + "-" + date.substr(0, 2) + "-" + date.substr(3, 2) + " " +
                    rest.substr(0, 12);
    const std::string tail = rest.substr(17 + dateStart.size() + 10);
    const std::string expectedStart = "\" component=\"setup\" context=\"\" type=\"";
    if (tail.compare(0, expectedStart.size(), expectedStart) != 0) return false;
    const size_t typeAt = expectedStart.size();
    parsed->type = tail[typeAt] - '0';
    const std::string threadStart = "\" thread=\"";
    if (tail.compare(typeAt + 1, threadStart.size(), threadStart) != 0) return false;
    const size_t idAt = typeAt + 1 + threadStart.size();
    const size_t idEnd = tail.find('"', idAt);
    if (idEnd == std::string::npos || tail.substr(idEnd) != "\" file=\"\">") return false;
    parsed->processId = std::strtoul(tail.substr(idAt, idEnd - idAt).c_str(), nullptr, 10);
    return parsed->type >= 1 && parsed->type <= 3;
}

std::vector<LogLine> ParseLog(const std::string& bytes) {
    std::vector<LogLine> lines;
    // The UTF-8 mark a log begins with; ParseLog reads the lines after it.
    size_t at = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    for (; at < bytes.size();) {
        const size_t end = bytes.find("\r\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "unterminated last line: " << bytes.substr(at);
            break;
        }
        const std::string line = bytes.substr(at, end - at);
        at = end + 2;
        LogLine parsed;
        if (line.compare(0, 7, "<![LOG[") == 0) {
            if (!ParseCmtraceLine(line, &parsed))
                ADD_FAILURE() << "not a CMTrace line: \"" << line << "\"";
            else
                lines.push_back(parsed);
            continue;
        }
        const bool shaped = line.size() > 26 && line[4] == '-' && line[7] == '-' &&
                            line[10] == ' ' && line[13] == ':' && line[16] == ':' &&
                            line[19] == '.' && line[23] == ' ' && line[24] == '[';
        const size_t close = shaped ? line.find("] ", 25) : std::string::npos;
        if (close == std::string::npos) {
            ADD_FAILURE() << "not a log line: \"" << line << "\"";
            continue;
        }
        parsed.stamp = line.substr(0, 23);
        for (char c : parsed.stamp.substr(0, 4) + parsed.stamp.substr(5, 2) + parsed.stamp.substr(8, 2) +
                          parsed.stamp.substr(11, 2) + parsed.stamp.substr(14, 2) +
                          parsed.stamp.substr(17, 2) + parsed.stamp.substr(20, 3))
            if (c < '0' || c > '9') ADD_FAILURE() << "not a time stamp: " << parsed.stamp;
        parsed.processId = std::strtoul(line.substr(25, close - 25).c_str(), nullptr, 10);
        parsed.text = line.substr(close + 2);
        lines.push_back(parsed);
    }
    return lines;
}

std::string Utf8OfAnsi(const std::string& ansi) {
    if (ansi.empty()) return ansi;
    std::wstring wide(ansi.size() + 1, L'\0');
    const int units = MultiByteToWideChar(CP_ACP, 0, ansi.data(), static_cast<int>(ansi.size()),
                                          &wide[0], static_cast<int>(wide.size()));
    std::string utf8(4 * static_cast<size_t>(units) + 1, '\0');
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), units, &utf8[0],
                                          static_cast<int>(utf8.size()), nullptr, nullptr);
    utf8.resize(static_cast<size_t>(bytes));
    return utf8;
}

std::string WindowsErrorText(unsigned long code) {
    struct Known {
        unsigned long code;
        const char* wine;
        const char* windows;
    };
    static const Known known[] = {
        {2, "File not found.", "The system cannot find the file specified."},
        {3, "Path not found.", "The system cannot find the path specified."},
        {5, "Access denied.", "Access is denied."},
        {123, "Invalid name.", "The filename, directory name, or volume label syntax is incorrect."},
        {193, "Bad EXE format for %1.", "%1 is not a valid Win32 application."},
        {1603, "Installation failure.", "Fatal error during installation."},
    };
    for (const Known& k : known)
        if (k.code == code)
            return "Windows error " + std::to_string(code) + ": " + (UnderWine() ? k.wine : k.windows);
    ADD_FAILURE() << "no known text for Windows error " << code;
    return "Windows error " + std::to_string(code);
}

std::vector<std::string> Timeless(const std::vector<std::string>& texts) {
    const std::regex elapsed("after [0-9]+\\.[0-9]{3} s ");
    const std::regex process("process id [0-9]+");
    std::vector<std::string> out;
    for (const std::string& text : texts)
        out.push_back(std::regex_replace(std::regex_replace(text, elapsed, "after <t> s "), process,
                                         "process id <pid>"));
    return out;
}

double ElapsedOf(const std::string& text) {
    std::smatch match;
    if (!std::regex_search(text, match, std::regex("after ([0-9]+\\.[0-9]{3}) s "))) return -1;
    return std::strtod(match[1].str().c_str(), nullptr);
}

std::vector<std::string> ContextLines() {
    std::vector<std::string> lines;
    char text[512] = "";
    DWORD size = sizeof text;
    lines.push_back(std::string("computer: ") + (GetComputerNameA(text, &size) ? text : "unknown"));
    size = sizeof text;
    std::string account = std::string("account: ") + (GetUserNameA(text, &size) ? text : "unknown");
    HANDLE token = nullptr;
    OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token);
    BYTE user[256];
    DWORD needed = 0;
    char* sid = nullptr;
    if (GetTokenInformation(token, TokenUser, user, sizeof user, &needed) &&
        ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user)->User.Sid, &sid)) {
        account += std::string(", SID ") + sid;
        LocalFree(sid);
    }
    lines.push_back(account);
    DWORD session = 0;
    ProcessIdToSessionId(GetCurrentProcessId(), &session);
    lines.push_back("session: " + std::to_string(session));
    TOKEN_ELEVATION elevation = {};
    const bool elevationKnown =
        GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &needed);
    CloseHandle(token);
    lines.push_back(std::string("elevated: ") +
                    (!elevationKnown ? "unknown" : elevation.TokenIsElevated ? "yes" : "no"));
    typedef LONG(WINAPI * RtlGetVersionCall)(OSVERSIONINFOW*);
    RtlGetVersionCall getVersion = reinterpret_cast<RtlGetVersionCall>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), "RtlGetVersion")));
    OSVERSIONINFOW version = {};
    version.dwOSVersionInfoSize = sizeof version;
    getVersion(&version);
    std::string windows = "Windows: version " + std::to_string(version.dwMajorVersion) + "." +
                          std::to_string(version.dwMinorVersion) + ", build " +
                          std::to_string(version.dwBuildNumber) + ", update revision ";
    HKEY key;
    DWORD revision = 0;
    size = sizeof revision;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
                      KEY_READ | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
        const bool known = RegQueryValueExA(key, "UBR", nullptr, nullptr,
                                            reinterpret_cast<BYTE*>(&revision), &size) == ERROR_SUCCESS;
        RegCloseKey(key);
        windows += known ? std::to_string(revision) : "unknown";
    } else {
        windows += "unknown";
    }
    lines.push_back(windows);
    // The suite's own process is a 32-bit program too: it stands where setup.exe stands.
    lines.push_back(UnderWow64() ? "architecture: x64; setup.exe runs under WoW64 and reads the 32-bit "
                            "registry view (SOFTWARE is WOW6432Node)"
                          : "architecture: x86; setup.exe runs natively and reads the system's "
                            "registry view");
    lines.push_back("languages: system " + std::to_string(GetSystemDefaultLangID()) + ", user " +
                    std::to_string(GetUserDefaultLangID()) + "; ANSI code page " +
                    std::to_string(GetACP()));
    TIME_ZONE_INFORMATION zone;
    const DWORD id = GetTimeZoneInformation(&zone);
    long bias = zone.Bias + (id == TIME_ZONE_ID_DAYLIGHT   ? zone.DaylightBias
                             : id == TIME_ZONE_ID_STANDARD ? zone.StandardBias
                                                           : 0);
    char offset[32];
    std::snprintf(offset, sizeof offset, "local time: UTC%c%02ld:%02ld", bias > 0 ? '-' : '+',
                  std::labs(bias) / 60, std::labs(bias) % 60);
    lines.push_back(offset);
    // What this machine says of a restart it still needs, in the system's own view.
    std::string signs;
    const auto add = [&signs](const char* name) { signs += (signs.empty() ? "" : ", ") + std::string(name); };
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Component Based Servicing\\RebootPending",
                      0, KEY_READ | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        add("Component Based Servicing");
    }
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE,
                      "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\WindowsUpdate\\Auto Update\\RebootRequired",
                      0, KEY_READ | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        add("Windows Update");
    }
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SYSTEM\\CurrentControlSet\\Control\\Session Manager", 0,
                      KEY_READ | KEY_WOW64_64KEY, &key) == ERROR_SUCCESS) {
        char renames[4096] = {};
        DWORD renamesSize = sizeof renames;
        const LONG status = RegQueryValueExA(key, "PendingFileRenameOperations", nullptr, nullptr,
                                             reinterpret_cast<BYTE*>(renames), &renamesSize);
        RegCloseKey(key);
        if (status == ERROR_MORE_DATA || (status == ERROR_SUCCESS && renames[0] != '\0'))
            add("PendingFileRenameOperations");
    }
    lines.push_back(signs.empty() ? "restart pending: no" : "restart pending: yes (" + signs + ")");
    return lines;
}

std::vector<std::string> Texts(const std::vector<LogLine>& lines) {
    std::vector<std::string> texts;
    for (const LogLine& line : lines) texts.push_back(line.text);
    return texts;
}

// ----- the fixture -------------------------------------------------------------

void LauncherTest::SetUp() {
    ASSERT_TRUE(Exists(Built().setupExe)) << "setup.exe not found at " << Built().setupExe;
    ASSERT_TRUE(Exists(Built().recorderExe)) << "recorder.exe not found at " << Built().recorderExe;
    if (!MachineStateAllowed())
        GTEST_SKIP() << "changes HKLM and the common-files directory: runs under Wine, or set "
                        "LAUNCHER_E2E_ALLOW_HKLM=1";

    char temp[MAX_PATH];
    GetTempPathA(sizeof temp, temp);
    std::string base = temp;
    if (!base.empty() && base.back() == '\\') base.pop_back();
    root_ = base + "\\nis-e2e-" + std::to_string(GetCurrentProcessId()) + "-" +
            std::to_string(++g_scratchCounter);
    RemoveTree(root_);
    MakeDirectories(root_ + "\\set");
    MakeDirectories(Elsewhere());
    char longPath[MAX_PATH * 2];
    DWORD n = GetLongPathNameA(root_.c_str(), longPath, sizeof longPath);
    if (n > 0 && n < sizeof longPath) root_ = longPath;
    setDir_ = root_ + "\\set";
    ASSERT_TRUE(CopyFileA(Built().setupExe.c_str(), LauncherPath().c_str(), FALSE))
        << "cannot copy setup.exe (error " << GetLastError() << ")";
    SetEnvironmentVariableA("LAUNCHER_E2E_RECORD_DIR", root_.c_str());

    // The clean slate: no client keys, an empty Novell\ni under common files.
    machineState_ = true;
    for (const char* path : kManagedKeys) {
        RegKey saved;
        if (ReadRegTree(HKEY_LOCAL_MACHINE, path, &saved)) {
            savedKeys_[path] = saved;
            DeleteRegTree(HKEY_LOCAL_MACHINE, path);
        }
    }
    // The event source as an earlier run registered it: no run of a test
    // logs its registration unless the test removes it.
    HKEY source = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kEventSourceKey, 0, KEY_READ, &source) == ERROR_SUCCESS) {
        RegCloseKey(source);
    } else {
        ArrangeValue(kEventSourceKey, "EventMessageFile", REG_EXPAND_SZ,
                     std::string("%SystemRoot%\\System32\\EventCreate.exe", 38));
        const DWORD types = 7, custom = 1;
        ArrangeValue(kEventSourceKey, "TypesSupported", REG_DWORD,
                     std::string(reinterpret_cast<const char*>(&types), 4));
        ArrangeValue(kEventSourceKey, "CustomSource", REG_DWORD,
                     std::string(reinterpret_cast<const char*>(&custom), 4));
    }
    commonFiles_ = QueryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion",
                               "CommonFilesDir");
    ASSERT_FALSE(commonFiles_.empty()) << "no CommonFilesDir in the registry";
    TakeOverDirectory(commonFiles_ + "\\Novell");
    MakeDirectories(MarkerDir() + "\\data");
}

void LauncherTest::TakeOverDirectory(const std::string& path) {
    const std::string saved = path + ".e2e-saved";
    if (Exists(saved)) {
        RemoveTree(path);  // left by a test that did not finish; the saved one is older
    } else if (Exists(path)) {
        ASSERT_TRUE(MoveFileA(path.c_str(), saved.c_str())) << "cannot set " << path << " aside";
    }
    takenOver_.push_back(path);
}

void LauncherTest::OverrideCommonFilesDir(DWORD type, const std::string& data) {
    const char* key = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
    if (!commonFilesOverridden_) {
        RegKey current;
        ASSERT_TRUE(ReadRegTree(HKEY_LOCAL_MACHINE, key, &current));
        bool found = false;
        for (const RegValue& value : current.values) {
            if (value.name == "CommonFilesDir") {
                savedCommonFiles_ = value;
                found = true;
            }
        }
        ASSERT_TRUE(found) << "no CommonFilesDir to override";
        commonFilesOverridden_ = true;
    }
    ArrangeValue(key, "CommonFilesDir", type, data);
}

void LauncherTest::TearDown() {
    if (commonFilesOverridden_) {
        ArrangeValue("SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "CommonFilesDir",
                     savedCommonFiles_.type, savedCommonFiles_.data);
    }
    if (machineState_) {
        for (const char* path : kManagedKeys) {
            DeleteRegTree(HKEY_LOCAL_MACHINE, path);
            auto saved = savedKeys_.find(path);
            if (saved != savedKeys_.end()) WriteRegTree(HKEY_LOCAL_MACHINE, path, saved->second);
        }
    }
    for (const std::string& path : takenOver_) {
        RemoveTree(path);
        const std::string saved = path + ".e2e-saved";
        if (Exists(saved)) MoveFileA(saved.c_str(), path.c_str());
    }
    if (!root_.empty()) {
        RemoveTree(root_);
        RemoveTree(root_ + ".service");
    }
}

void LauncherTest::WriteProfile(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    WriteBytes(InSet("nissetup.ini"), text);
}

void LauncherTest::WriteRunProfile(const std::vector<std::string>& general,
                                   const std::string& title, const std::string& program) {
    std::vector<std::string> lines = {"[GENERAL]", "PROGRAM_TO_LAUNCH=" + program,
                                      "LOG_FILE=" + RunLog()};
    lines.insert(lines.end(), general.begin(), general.end());
    lines.insert(lines.end(), {"[" + LanguageSection() + "]", "MESSAGE_TITLE=" + title,
                               "[PostInstall]", "Command1=cmd1.exe"});
    WriteProfile(lines);
}

std::vector<std::string> LauncherTest::RunLogTexts() const {
    return Timeless(Texts(ParseLog(ReadBytes(RunLog()))));
}

bool LauncherTest::SetUpWithStandIns(std::initializer_list<const char*> fileNames) {
    LauncherTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return false;
    for (const char* fileName : fileNames) {
        AddStandIn(fileName);
        if (HasFatalFailure()) return false;
    }
    return true;
}

void LauncherTest::AddStandIn(const std::string& fileName) {
    const std::string target = InSet(fileName);
    MakeDirectories(target.substr(0, target.find_last_of('\\')));
    ASSERT_TRUE(CopyFileA(Built().recorderExe.c_str(), target.c_str(), FALSE))
        << "cannot copy the recorder to " << target;
}

void LauncherTest::AddInstallCmd() {
    WriteBytes(InSet("install.cmd"), "@installer.exe %*\r\n");
    AddStandIn("installer.exe");
}

void LauncherTest::AddZip(const std::string& name) {
    MakeDirectories(InSet("install\\zip"));
    WriteBytes(InSet("install\\zip\\" + name), "PK\x05\x06 package " + name);
}

void LauncherTest::AddZipDirectory(const std::string& name) {
    MakeDirectories(InSet("install\\zip\\" + name));
}

void LauncherTest::Behave(const std::string& standIn, const std::string& key,
                          const std::string& value) {
    WritePrivateProfileStringA(standIn.c_str(), key.c_str(), value.c_str(),
                               (root_ + "\\recorder.ini").c_str());
}

void LauncherTest::BehaveWriteIni(const std::string& standIn, const std::string& file,
                                  const std::string& section, const std::string& key,
                                  const std::string& value) {
    Behave(standIn, "IniFile", file);
    Behave(standIn, "IniSection", section);
    Behave(standIn, "IniKey", key);
    Behave(standIn, "IniValue", value);
}

void LauncherTest::InstallerRecordsStatus(const std::string& standIn, const std::string& value) {
    BehaveWriteIni(standIn, StatusFile(), "Tessarin", "InstallStatus", value);
}

void LauncherTest::AddMarker(const std::string& name, const std::string& bytes) {
    const std::string path = MarkerDir() + "\\" + name;
    MakeDirectories(path.substr(0, path.find_last_of('\\')));
    WriteBytes(path, bytes);
}

void LauncherTest::ArrangeClient(DWORD major, DWORD minor) {
    const std::string key = "SOFTWARE\\Novell\\NetWareWorkstation\\CurrentVersion";
    ArrangeValue(key, "MajorVersion", REG_DWORD, DwordBytes(major));
    ArrangeValue(key, "MinorVersion", REG_DWORD, DwordBytes(minor));
}

void LauncherTest::ArrangeKey(const std::string& path) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr))
        << "HKLM\\" << path;
    RegCloseKey(key);
}

void LauncherTest::ArrangeValue(const std::string& keyPath, const std::string& name, DWORD type,
                                const std::string& data) {
    HKEY key;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, keyPath.c_str(), 0, nullptr, 0,
                                             KEY_ALL_ACCESS, nullptr, &key, nullptr))
        << "HKLM\\" << keyPath;
    EXPECT_EQ(ERROR_SUCCESS, RegSetValueExA(key, name.c_str(), 0, type,
                                            reinterpret_cast<const BYTE*>(data.data()),
                                            static_cast<DWORD>(data.size())))
        << name;
    RegCloseKey(key);
}

void LauncherTest::MoveSetTo(const std::string& directory) {
    ASSERT_EQ(0u, directory.rfind(root_ + "\\", 0)) << directory << " is not below " << root_;
    MakeDirectories(directory.substr(0, directory.find_last_of('\\')));
    ASSERT_TRUE(MoveFileW(WidePath(setDir_).c_str(), WidePath(directory).c_str()))
        << "cannot move the set to " << directory << " (error " << GetLastError() << ")";
    setDir_ = directory;
}

WatchedRun LauncherTest::Launch(const std::string& argumentText, const WatchOptions& options) {
    std::string line = "\"" + LauncherPath() + "\"";
    if (!argumentText.empty()) line += " " + argumentText;
    return LaunchLine(line, options);
}

WatchedRun LauncherTest::LaunchLine(const std::string& commandLine, const WatchOptions& options) {
    return RunWatched(commandLine, Elsewhere(), options);
}

std::vector<Record> LauncherTest::Records() const {
    std::vector<Record> records;
    const std::string log = ReadBytes(root_ + "\\record.log");
    size_t at = 0;
    while (at < log.size()) {
        size_t end = log.find("\x1E\n", at);
        if (end == std::string::npos) {
            ADD_FAILURE() << "unterminated record in record.log";
            break;
        }
        std::vector<std::string> fields;
        std::string record = log.substr(at, end - at);
        size_t from = 0;
        for (;;) {
            size_t sep = record.find('\x1F', from);
            fields.push_back(record.substr(from, sep == std::string::npos ? sep : sep - from));
            if (sep == std::string::npos) break;
            from = sep + 1;
        }
        if (fields.size() == 12) {
            Record parsed = {fields[0], fields[1], fields[2], fields[3]};
            parsed.startupFlags = std::strtoul(fields[4].c_str(), nullptr, 10);
            parsed.showWindow = static_cast<unsigned>(std::strtoul(fields[5].c_str(), nullptr, 10));
            parsed.systemLanguage = static_cast<unsigned>(std::strtoul(fields[6].c_str(), nullptr, 10));
            parsed.userLanguage = static_cast<unsigned>(std::strtoul(fields[7].c_str(), nullptr, 10));
            parsed.codePage = static_cast<unsigned>(std::strtoul(fields[8].c_str(), nullptr, 10));
            parsed.processId = std::strtoul(fields[9].c_str(), nullptr, 10);
            parsed.wideCommandLine = fields[10];
            parsed.wideDirectory = fields[11];
            records.push_back(parsed);
        } else {
            ADD_FAILURE() << "malformed record in record.log";
        }
        at = end + 2;
    }
    return records;
}

std::vector<Record> LauncherTest::StartsOf(const std::string& name) const {
    std::vector<Record> starts;
    for (const Record& record : Records())
        if (record.event == "start" && record.name == name) starts.push_back(record);
    return starts;
}

void LauncherTest::SnapshotTrees() {
    scratchBefore_ = ListTree(root_, {"record.log"});
    markersBefore_ = ListTree(MarkerDir());
    snapshotTaken_ = true;
}

void LauncherTest::ExpectOnlyMarkersGone(const std::set<std::string>& gone, bool statusWritten) {
    ASSERT_TRUE(snapshotTaken_) << "SnapshotTrees() before the run";
    EXPECT_EQ(Describe(scratchBefore_), Describe(ListTree(root_, {"record.log"})))
        << "the scratch tree changed";

    Tree expected = markersBefore_;
    for (const std::string& name : gone) {
        EXPECT_EQ(1u, expected.erase(name)) << name << " was not there before the run";
    }
    Tree after = ListTree(MarkerDir());
    if (statusWritten) {
        const std::string status = "data\\TessarinStatus.ini";
        EXPECT_TRUE(after.count(status)) << "the installer's status file is missing";
        if (after.count(status)) expected[status] = after[status];
    }
    EXPECT_EQ(Describe(expected), Describe(after))
        << "the marker directory " << MarkerDir() << " changed beyond the expected markers";
}

::testing::AssertionResult Finished(const WatchedRun& run) {
    if (!run.started)
        return ::testing::AssertionFailure() << "setup.exe did not start (error " << run.startError
                                             << ")";
    if (run.timedOut) {
        ::testing::AssertionResult failure = ::testing::AssertionFailure();
        failure << "the watchdog ended setup.exe; boxes seen:";
        for (const SeenBox& box : run.boxes) failure << " " << ::testing::PrintToString(box);
        return failure;
    }
    if (run.childrenKilled)
        return ::testing::AssertionFailure()
               << "processes started by setup.exe were still running at the watchdog";
    return ::testing::AssertionSuccess();
}

}  // namespace e2e
