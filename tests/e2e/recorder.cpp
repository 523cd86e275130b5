// recorder.exe: the stand-in for the installer and for post-install commands.
//
// A copy of it runs under whatever name the test gives it (installer.exe,
// cmd1.exe, ...). It appends what it was started with to a shared log so the
// tests can compare the command line byte for byte, then does what the
// test's recorder.ini asks of a stand-in of that name: write a line to its
// standard output or to an inherited handle, sleep, write one INI value (the installer's status file,
// or a profile entry), end with an exit code. It is a GUI program so that
// starting it opens no console.
//
// Where the log and the behaviour live: the folder named by the environment
// variable LAUNCHER_E2E_RECORD_DIR (inherited through setup.exe), else the
// recorder's own folder.
//
// Log records: fields separated by 0x1F, each record closed by 0x1E and a
// line feed:  event, name, command line, current directory, then in decimal
// the STARTUPINFO's dwFlags and wShowWindow (GetStartupInfoA), the system
// and the user's language (GetSystemDefaultLangID, GetUserDefaultLangID) and
// the ANSI code page (GetACP), and its process id; then, in UTF-8, the command line and
// the current directory as the program received them in UTF-16 (GetCommandLineW,
// GetCurrentDirectoryW). "start" is written first thing, "end" after the actions, right
// before exit.
#include <windows.h>

#include <cstdlib>
#include <string>

namespace {

std::string RecordDir() {
    char buffer[MAX_PATH * 4];
    DWORD n = GetEnvironmentVariableA("LAUNCHER_E2E_RECORD_DIR", buffer, sizeof buffer);
    if (n > 0 && n < sizeof buffer) return std::string(buffer, n);
    n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    std::string self(buffer, n);
    return self.substr(0, self.find_last_of('\\'));
}

// Lower-case base name of this copy, without folder and extension.
std::string OwnName() {
    char buffer[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    std::string name(buffer, n);
    size_t slash = name.find_last_of('\\');
    if (slash != std::string::npos) name.erase(0, slash + 1);
    size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    for (char& c : name)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return name;
}

std::string CurrentDirectory() {
    char buffer[MAX_PATH * 4];
    DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    return std::string(buffer, n < sizeof buffer ? n : 0);
}

std::string Utf8(const wchar_t* text) {
    char buffer[65536 * 3];
    const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
    return n > 0 ? std::string(buffer, static_cast<size_t>(n - 1)) : std::string();
}

std::string WideCurrentDirectory() {
    wchar_t buffer[MAX_PATH * 4];
    DWORD n = GetCurrentDirectoryW(MAX_PATH * 4, buffer);
    return n > 0 && n < MAX_PATH * 4 ? Utf8(buffer) : std::string();
}

void Append(const std::string& logPath, const std::string& event, const std::string& name) {
    STARTUPINFOA startup;
    GetStartupInfoA(&startup);
    std::string record = event + '\x1F' + name + '\x1F' + GetCommandLineA() + '\x1F' +
                         CurrentDirectory();
    for (unsigned long number :
         {startup.dwFlags, static_cast<unsigned long>(startup.wShowWindow),
          static_cast<unsigned long>(GetSystemDefaultLangID()),
          static_cast<unsigned long>(GetUserDefaultLangID()), static_cast<unsigned long>(GetACP()),
          GetCurrentProcessId()})
        record += '\x1F' + std::to_string(number);
    record += '\x1F' + Utf8(GetCommandLineW()) + '\x1F' + WideCurrentDirectory();
    record += "\x1E\n";
    HANDLE file = CreateFileA(logPath.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return;
    DWORD written = 0;
    WriteFile(file, record.data(), static_cast<DWORD>(record.size()), &written, nullptr);
    CloseHandle(file);
}

// Reads one behaviour value; "missing" distinguishes an absent key from an empty one.
std::string Setting(const std::string& ini, const std::string& name, const char* key,
                    const char* missing = "") {
    static char buffer[65536];
    GetPrivateProfileStringA(name.c_str(), key, missing, buffer, sizeof buffer, ini.c_str());
    return buffer;
}

void WriteLine(HANDLE handle, const std::string& line) {
    if (line.empty()) return;
    const std::string written = line + "\r\n";
    DWORD count = 0;
    WriteFile(handle, written.data(), static_cast<DWORD>(written.size()), &count, nullptr);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    const std::string dir = RecordDir();
    const std::string name = OwnName();
    const std::string ini = dir + "\\recorder.ini";
    const std::string log = dir + "\\record.log";

    Append(log, "start", name);

    // Into whatever standard output it was given: a file it inherited, say.
    WriteLine(GetStdHandle(STD_OUTPUT_HANDLE), Setting(ini, name, "StdOut"));
    // Into the handle whose number LAUNCHER_E2E_INHERITED_HANDLE gives: it is
    // there only when every process on the way inherited handles.
    char handle[32] = "";
    GetEnvironmentVariableA("LAUNCHER_E2E_INHERITED_HANDLE", handle, sizeof handle);
    if (handle[0] != '\0')
        WriteLine(reinterpret_cast<HANDLE>(std::strtoul(handle, nullptr, 10)),
                  Setting(ini, name, "InheritedOut"));

    const int sleepMs = GetPrivateProfileIntA(name.c_str(), "SleepMs", 0, ini.c_str());
    if (sleepMs > 0) Sleep(static_cast<DWORD>(sleepMs));

    // One INI write, made only after the sleep: whoever waits for this
    // process sees it, whoever does not wait misses it.
    const std::string iniFile = Setting(ini, name, "IniFile");
    if (!iniFile.empty()) {
        const std::string section = Setting(ini, name, "IniSection");
        const std::string key = Setting(ini, name, "IniKey");
        const std::string value = Setting(ini, name, "IniValue");
        WritePrivateProfileStringA(section.c_str(), key.c_str(), value.c_str(), iniFile.c_str());
        WritePrivateProfileStringA(nullptr, nullptr, nullptr, iniFile.c_str());  // flush
    }

    const int exitCode = GetPrivateProfileIntA(name.c_str(), "ExitCode", 0, ini.c_str());
    Append(log, "end", name);
    return exitCode;
}
