// Runs inside Wine: starts each variant's command line in its directory,
// waits for it and times the run with QueryPerformanceCounter. The variants
// take turns (a, b, c, a, b, c, ...) so that a slow drift of the machine
// falls on all of them alike. One untimed round first warms the caches.
//
//   driver.exe RESULTS ROUNDS MARKER_DIR  NAME MARKERS DIR COMMAND  [NAME ...]
//
// Before every run (outside the timed span) the markers p0001.ver ..
// p<MARKERS>.ver are put back into MARKER_DIR, since setup.exe deletes them,
// and the status file MARKER_DIR\data\TessarinStatus.ini is removed, so that
// a run that ends well proves the installer ran and wrote it. Each timed run
// writes one line to RESULTS:
//   <name> <round> <milliseconds> <exit code> <markers left>
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <stdio.h>
#include <stdlib.h>

struct Variant {
    const char* name;
    int markers;
    const char* directory;
    const char* commandLine;
};

static void MarkerPath(char* path, size_t capacity, const char* markerDir, int number)
{
    snprintf(path, capacity, "%s\\p%04d.ver", markerDir, number);
}

static void PutMarkersBack(const char* markerDir, int count)
{
    char path[MAX_PATH];
    for (int number = 1; number <= count; ++number) {
        MarkerPath(path, sizeof path, markerDir, number);
        HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                  NULL);
        if (file != INVALID_HANDLE_VALUE)
            CloseHandle(file);
    }
}

static int MarkersLeft(const char* markerDir, int count)
{
    char path[MAX_PATH];
    int left = 0;
    for (int number = 1; number <= count; ++number) {
        MarkerPath(path, sizeof path, markerDir, number);
        if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
            ++left;
    }
    return left;
}

// Returns the run's duration in milliseconds, or a negative number when the
// command could not be started.
static double TimedRun(const Variant& variant, DWORD* exitCode)
{
    static char commandLine[32768];
    snprintf(commandLine, sizeof commandLine, "%s", variant.commandLine);
    STARTUPINFOA startup;
    PROCESS_INFORMATION started;
    ZeroMemory(&startup, sizeof startup);
    startup.cb = sizeof startup;

    LARGE_INTEGER frequency, begin, end;
    QueryPerformanceFrequency(&frequency);
    QueryPerformanceCounter(&begin);
    if (!CreateProcessA(NULL, commandLine, NULL, NULL, FALSE, 0, NULL, variant.directory,
                        &startup, &started))
        return -1.0;
    WaitForSingleObject(started.hProcess, INFINITE);
    QueryPerformanceCounter(&end);

    GetExitCodeProcess(started.hProcess, exitCode);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return (double)(end.QuadPart - begin.QuadPart) * 1000.0 / (double)frequency.QuadPart;
}

int main(int argc, char** argv)
{
    if (argc < 8 || (argc - 4) % 4 != 0) {
        fprintf(stderr, "usage: driver RESULTS ROUNDS MARKER_DIR NAME MARKERS DIR COMMAND ...\n");
        return 2;
    }
    const char* resultsPath = argv[1];
    const int rounds = atoi(argv[2]);
    const char* markerDir = argv[3];
    const int variantCount = (argc - 4) / 4;
    Variant* variants = (Variant*)calloc((size_t)variantCount, sizeof(Variant));
    for (int index = 0; index < variantCount; ++index) {
        char** fields = argv + 4 + 4 * index;
        variants[index].name = fields[0];
        variants[index].markers = atoi(fields[1]);
        variants[index].directory = fields[2];
        variants[index].commandLine = fields[3];
    }

    char statusPath[MAX_PATH];
    snprintf(statusPath, sizeof statusPath, "%s\\data\\TessarinStatus.ini", markerDir);
    FILE* results = fopen(resultsPath, "wb");
    if (results == NULL)
        return 2;
    int failed = 0;
    for (int round = 0; round <= rounds; ++round) {
        for (int index = 0; index < variantCount; ++index) {
            const Variant& variant = variants[index];
            PutMarkersBack(markerDir, variant.markers);
            DeleteFileA(statusPath);
            DWORD exitCode = 0;
            const double milliseconds = TimedRun(variant, &exitCode);
            if (milliseconds < 0) {
                fprintf(results, "%s %d start-failed\n", variant.name, round);
                failed = 1;
                continue;
            }
            // Round 0 only warms up.
            if (round > 0)
                fprintf(results, "%s %d %.3f %lu %d\n", variant.name, round, milliseconds,
                        (unsigned long)exitCode, MarkersLeft(markerDir, variant.markers));
        }
        fflush(results);
    }
    fclose(results);
    return failed;
}
