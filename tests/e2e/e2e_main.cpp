// e2e_tests.exe [--setup=<path>] [--recorder=<path>] [--service-host=<path>]
//               [--box-maker=<path>] [GoogleTest flags]
//
// Without the options, setup.exe, recorder.exe, service_host.exe and
// box_maker.exe are looked for beside this program (then setup.exe two
// folders up, where the build puts it). CTest passes the build's paths; Unix
// paths are turned into Wine's DOS paths.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "harness.h"

namespace {

// A Unix path from the build, as Wine's kernel32 maps it (Z:\...).
std::string DosPath(const std::string& path) {
    if (path.empty() || path[0] != '/') return path;
    typedef WCHAR* (CDECL * ToDos)(const char*);
    ToDos toDos = reinterpret_cast<ToDos>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("kernel32.dll"), "wine_get_dos_file_name")));
    if (!toDos) return path;
    WCHAR* wide = toDos(path.c_str());
    if (!wide) return path;
    char narrow[MAX_PATH * 4];
    int n = WideCharToMultiByte(CP_ACP, 0, wide, -1, narrow, sizeof narrow, nullptr, nullptr);
    HeapFree(GetProcessHeap(), 0, wide);
    return n > 0 ? std::string(narrow) : path;
}

std::string OwnDirectory() {
    char buffer[MAX_PATH * 4];
    DWORD n = GetModuleFileNameA(nullptr, buffer, sizeof buffer);
    std::string self(buffer, n);
    return self.substr(0, self.find_last_of('\\'));
}

const char* Option(const char* arg, const char* name) {
    size_t length = std::strlen(name);
    return std::strncmp(arg, name, length) == 0 ? arg + length : nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);

    e2e::BuiltPrograms& built = e2e::Built();
    const std::string own = OwnDirectory();
    built.recorderExe = own + "\\recorder.exe";
    built.serviceHostExe = own + "\\service_host.exe";
    built.boxMakerExe = own + "\\box_maker.exe";
    built.setupExe = own + "\\setup.exe";
    if (!e2e::Exists(built.setupExe)) built.setupExe = own + "\\..\\..\\setup.exe";
    for (int i = 1; i < argc; ++i) {
        if (const char* value = Option(argv[i], "--setup="))
            built.setupExe = DosPath(value);
        else if (const char* value = Option(argv[i], "--recorder="))
            built.recorderExe = DosPath(value);
        else if (const char* value = Option(argv[i], "--service-host="))
            built.serviceHostExe = DosPath(value);
        else if (const char* value = Option(argv[i], "--box-maker="))
            built.boxMakerExe = DosPath(value);
    }

    // The 64-bit configuration must really run the suite under WoW64.
    const bool wow64 = e2e::UnderWow64();
    char asked[8] = "";
    GetEnvironmentVariableA("LAUNCHER_E2E_WOW64", asked, sizeof asked);
    if (asked[0] == '1' && !wow64) {
        std::printf("e2e: LAUNCHER_E2E_WOW64=1 but this 32-bit program does not run under WoW64\n");
        return 1;
    }

    DEVMODEA mode;
    std::memset(&mode, 0, sizeof mode);
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsA(nullptr, ENUM_CURRENT_SETTINGS, &mode);
    std::printf("e2e: %s%s, system language %u, user language %u, code page %u, display %lu bits "
                "per pixel, setup.exe %s\n",
                e2e::UnderWine() ? "under Wine" : "on Windows", wow64 ? ", under WoW64" : "",
                e2e::SystemLanguage(),
                static_cast<unsigned>(GetUserDefaultLangID()), GetACP(), mode.dmBitsPerPel,
                built.setupExe.c_str());
    return RUN_ALL_TESTS();
}
