// Runs started by a real Win32 service: the part of the harness that talks
// to the service control manager, as `sc create`, `sc start` and `sc delete`
// do, and reads what service_host.exe saw.
#include <cstdlib>

#include "harness.h"
#include "service_protocol.h"

namespace proto = service_protocol;

namespace e2e {

namespace {

// How long the service may take beyond the run's own time limit to write
// its result and stop.
constexpr DWORD kServiceGraceMs = 10000;

// Polls every 50 ms. False means either that the limit ran out or that the query itself failed,
// and callers treat both alike. The state is looked at before the clock, so even a limit of 0 asks
// once.
bool WaitForState(SC_HANDLE service, DWORD state, DWORD limitMs) {
    const DWORD start = GetTickCount();
    for (;;) {
        SERVICE_STATUS status;
        if (!QueryServiceStatus(service, &status)) return false;
        if (status.dwCurrentState == state) return true;
        // The unsigned difference stays right when the tick count wraps: a start of 0xFFFFFFF0 and
        // a present count of 0x10 give 0x20, that is 32 ms.
        if (GetTickCount() - start >= limitMs) return false;
        Sleep(50);
    }
}

// Ends a service that does not stop when asked: its process, found by id.
void KillServiceProcess(SC_HANDLE service) {
    SERVICE_STATUS_PROCESS status;
    DWORD needed = 0;
    // A process id of 0 means that no process runs for the service, so there is nothing to end.
    if (!QueryServiceStatusEx(service, SC_STATUS_PROCESS_INFO, reinterpret_cast<BYTE*>(&status),
                              sizeof status, &needed) ||
        status.dwProcessId == 0)
        return;
    // SYNCHRONIZE is needed for the wait below; PROCESS_TERMINATE alone would not allow it.
    HANDLE process = OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, status.dwProcessId);
    if (!process) return;
    TerminateProcess(process, 0xDEAD);
    // TerminateProcess only starts the ending, so wait up to five seconds for the process to be
    // gone.
    WaitForSingleObject(process, 5000);
    CloseHandle(process);
}

// Stops (or ends) and deletes the service of this name, if there is one.
// Returns an error text, empty when the name is free now.
std::string RemoveService(SC_HANDLE manager, const char* name) {
    SC_HANDLE service = OpenServiceA(manager, name, SERVICE_ALL_ACCESS);
    if (!service) {
        // A service that does not exist counts as success, since the name is free; any other
        // failure to open it is reported.
        const DWORD error = GetLastError();
        return error == ERROR_SERVICE_DOES_NOT_EXIST
                   ? ""
                   : "cannot open the service " + std::string(name) + " (error " +
                         std::to_string(error) + ")";
    }
    SERVICE_STATUS status;
    if (QueryServiceStatus(service, &status) && status.dwCurrentState != SERVICE_STOPPED) {
        // The result is not checked: if the request is refused, the wait below runs out and the
        // process is ended instead.
        ControlService(service, SERVICE_CONTROL_STOP, &status);
        if (!WaitForState(service, SERVICE_STOPPED, 10000)) {
            KillServiceProcess(service);
            // The service control manager notes the death of the process in its own time, so wait
            // again before deleting.
            WaitForState(service, SERVICE_STOPPED, 5000);
        }
    }
    std::string error;
    // A service already marked for deletion is no error here. Its name may still be taken for a
    // while, which the retries in CreateAndStart allow for.
    if (!DeleteService(service) && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE)
        error = "cannot delete the service " + std::string(name) + " (error " +
                std::to_string(GetLastError()) + ")";
    // This handle must be closed before the service is created anew, as an open handle keeps the
    // deleted service in place.
    CloseServiceHandle(service);
    return error;
}

// Creates the service for one request and starts it. Returns the service's
// handle, or null with *error set.
SC_HANDLE CreateAndStart(SC_HANDLE manager, const std::string& requestPath, std::string* error) {
    *error = RemoveService(manager, kServiceName);
    if (!error->empty()) return nullptr;
    // Both paths are quoted so that spaces do not split them; the request path reaches the host as
    // an argument of its command line.
    const std::string binPath =
        "\"" + Built().serviceHostExe + "\" \"" + requestPath + "\"";
    SC_HANDLE service = nullptr;
    // A deleted service goes only once the last handle to it is closed.
    for (int attempt = 0; attempt < 50 && !service; ++attempt) {
        service = CreateServiceA(manager, kServiceName, kServiceName, SERVICE_ALL_ACCESS,
                                 SERVICE_WIN32_OWN_PROCESS, SERVICE_DEMAND_START,
                                 SERVICE_ERROR_NORMAL, binPath.c_str(), nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
        // Only these two errors can pass with time, so any other ends the loop at once. Fifty
        // tries 100 ms apart give the old service about five seconds to go.
        if (!service && GetLastError() != ERROR_SERVICE_MARKED_FOR_DELETE &&
            GetLastError() != ERROR_SERVICE_EXISTS)
            break;
        if (!service) Sleep(100);
    }
    if (!service) {
        *error = "cannot create the service " + std::string(kServiceName) + " (error " +
                 std::to_string(GetLastError()) + ")";
        return nullptr;
    }
    if (!StartServiceA(service, 0, nullptr)) {
        *error = "cannot start the service (error " + std::to_string(GetLastError()) + ")";
        // The error text is built before this call, which could change the last error. Deleting
        // here keeps a service that never started from staying registered.
        DeleteService(service);
        CloseServiceHandle(service);
        return nullptr;
    }
    return service;
}

// Fills the run only from a complete result. Otherwise it sets serviceError and leaves the other
// fields as they were.
void ReadResult(const std::string& resultPath, ServiceRun* run) {
    const std::string text = ReadBytes(resultPath);
    const proto::Lines lines = proto::Parse(text);
    if (proto::Value(lines, proto::kDone) != "1") {
        run->serviceError = text.empty() ? "the service wrote no result"
                                         : "the service's result is incomplete:\n" + text;
        return;
    }
    // strtoul gives 0 for text that does not start with a number, so such a value reads as 0, or
    // as false in the flags compared with 1.
    auto number = [&](const char* key) {
        return std::strtoul(proto::Value(lines, key).c_str(), nullptr, 10);
    };
    run->station = proto::Value(lines, proto::kStation);
    run->stationFlags = number(proto::kStationFlags);
    run->desktop = proto::Value(lines, proto::kDesktop);
    run->started = number(proto::kStarted) == 1;
    run->startError = number(proto::kStartError);
    run->exitCode = number(proto::kExitCode);
    run->timedOut = number(proto::kTimedOut) == 1;
    run->childrenKilled = number(proto::kChildrenKilled) == 1;
    // The order of the lines matters: a caption opens a new box and a text goes to the latest one.
    // Caption A, text a, caption B give {A, a} and {B, ""}; a text before the first caption is
    // dropped.
    for (const auto& line : lines) {
        if (line.first == proto::kBoxCaption) run->boxes.push_back({line.second, ""});
        if (line.first == proto::kBoxText && !run->boxes.empty()) run->boxes.back().text = line.second;
    }
}

}  // namespace

std::string LauncherTest::WriteServiceRequest(const std::string& commandLine,
                                              unsigned long timeLimitMs, std::string* requestPath) {
    const std::string dir = root_ + ".service";
    MakeDirectories(dir);
    // Counting up for each request gives it its own pair of files, such as request1.txt and
    // result1.txt, so an earlier result is not taken for this one.
    const std::string number = std::to_string(++serviceRuns_);
    *requestPath = dir + "\\request" + number + ".txt";
    const std::string resultPath = dir + "\\result" + number + ".txt";
    WriteBytes(*requestPath, proto::Format({{proto::kCommand, commandLine},
                                            {proto::kDirectory, Elsewhere()},
                                            {proto::kRecordDir, root_},
                                            {proto::kTimeLimitMs, std::to_string(timeLimitMs)},
                                            {proto::kResult, resultPath},
                                            {proto::kLeaveBoxes, leaveServiceBoxes_ ? "1" : "0"}}));
    return resultPath;
}

ServiceRun LauncherTest::LaunchAsService(const std::string& argumentText,
                                         unsigned long timeLimitMs) {
    std::string line = "\"" + LauncherPath() + "\"";
    if (!argumentText.empty()) line += " " + argumentText;
    return LaunchLineAsService(line, timeLimitMs);
}

ServiceRun LauncherTest::LaunchLineAsService(const std::string& commandLine,
                                             unsigned long timeLimitMs) {
    ServiceRun run;
    std::string requestPath;
    // The request is written first, because the service is started with its path.
    const std::string resultPath = WriteServiceRequest(commandLine, timeLimitMs, &requestPath);

    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    if (!manager) {
        run.serviceError = "cannot open the service control manager (error " +
                           std::to_string(GetLastError()) + ")";
        return run;
    }
    SC_HANDLE service = CreateAndStart(manager, requestPath, &run.serviceError);
    if (service) {
        // With a time limit of 60000 ms this waits up to 70000 ms, so a run that uses its whole
        // limit can still be reported.
        if (!WaitForState(service, SERVICE_STOPPED, timeLimitMs + kServiceGraceMs)) {
            run.serviceError = "the service did not stop within its time limit";
            SERVICE_STATUS status;
            ControlService(service, SERVICE_CONTROL_STOP, &status);
            if (!WaitForState(service, SERVICE_STOPPED, 5000)) KillServiceProcess(service);
        }
        DeleteService(service);
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
    // Read only after a run without errors: when the service overran its limit, that error stands
    // and any result file is ignored.
    if (run.serviceError.empty()) ReadResult(resultPath, &run);
    return run;
}

void LauncherTest::StartServiceAndLeaveIt(const std::string& commandLine,
                                          unsigned long timeLimitMs) {
    std::string requestPath;
    WriteServiceRequest(commandLine, timeLimitMs, &requestPath);
    SC_HANDLE manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
    // On failure ASSERT_TRUE returns from this function at once; no handle is open yet.
    ASSERT_TRUE(manager) << "cannot open the service control manager (error " << GetLastError()
                         << ")";
    std::string error;
    SC_HANDLE service = CreateAndStart(manager, requestPath, &error);
    // EXPECT rather than ASSERT, so that the manager handle is still closed below.
    EXPECT_TRUE(service) << error;
    if (service) {
        EXPECT_TRUE(WaitForState(service, SERVICE_RUNNING, 10000)) << "the service did not come up";
        // Closes the handle without stopping or deleting the service, which goes on running. The
        // next CreateAndStart removes it by its name.
        CloseServiceHandle(service);
    }
    CloseServiceHandle(manager);
}

::testing::AssertionResult Finished(const ServiceRun& run) {
    // Checked first, because the other fields hold no result when the service run failed.
    if (!run.serviceError.empty())
        return ::testing::AssertionFailure() << "the service run failed: " << run.serviceError;
    // The cast picks the overload for WatchedRun; without it this function would call itself
    // without end.
    return Finished(static_cast<const WatchedRun&>(run));
}

::testing::AssertionResult OnInvisibleStation(const ServiceRun& run) {
    if (!run.serviceError.empty())
        return ::testing::AssertionFailure() << "the service run failed: " << run.serviceError;
    // An empty station name fails too, since flags of 0 alone would look like an invisible
    // station.
    if (run.station.empty() || (run.stationFlags & WSF_VISIBLE))
        return ::testing::AssertionFailure()
               << "the service ran on window station \"" << run.station << "\" with flags "
               << run.stationFlags << ", not on an invisible one";
    return ::testing::AssertionSuccess() << "station \"" << run.station << "\"";
}

}  // namespace e2e
