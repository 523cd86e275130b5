// box_maker.exe <kind>: shows one message box of another make than the
// launcher's, so the suite can see the watcher tell them apart.
//
//   ok        MB_OK, no owner (the launcher's kind)
//   okcancel  MB_OKCANCEL, no owner
//   owned     MB_OK, owned by a hidden window of this process
//
// Caption "Box Maker", text the kind. Exits with what MessageBoxA returned
// (0 for an unknown kind).
#include <windows.h>

#include <cstring>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR arguments, int) {
    HWND owner = nullptr;
    UINT style = MB_OK;
    if (std::strcmp(arguments, "okcancel") == 0) {
        style = MB_OKCANCEL;
    } else if (std::strcmp(arguments, "owned") == 0) {
        owner = CreateWindowExA(0, "STATIC", "Box Maker Owner", WS_OVERLAPPED, 0, 0, 100, 100,
                                nullptr, nullptr, nullptr, nullptr);
        if (!owner) return 0;
    } else if (std::strcmp(arguments, "ok") != 0) {
        return 0;
    }
    const int answer = MessageBoxA(owner, arguments, "Box Maker", style);
    if (owner) DestroyWindow(owner);
    return answer;
}
