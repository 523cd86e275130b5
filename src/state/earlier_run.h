// The record of the installer a run has started, so that the next run sees
// it still running after an engine ended setup.exe at its own limit. A named
// object cannot hold that record: on Windows a name is gone with its last
// handle, whatever still runs.
#pragma once

#include "core/exit_codes.h"
#include "platform/platform.h"

// Where the record stands: a volatile key (gone when Windows restarts) in
// the 64-bit view of HKLM, which every copy of setup.exe reads alike.
#define EARLIER_RUN_KEY "SOFTWARE\\Corvalin Tessarin Setup Run"

// Read only while the run guard is held. OUTCOME_SUCCESS when no earlier
// run's installer still runs; a record whose installer is gone is removed
// and logged. OUTCOME_EARLIER_INSTALLER_RUNNING (logged) when the recorded
// process still runs with the recorded creation time: an id alone may be
// another process's by now.
StepVerdict CheckEarlierRunsInstaller(void);

// Records the installer (programText, its process id and handle) that this
// run has just started, with setup.exe's own id. 1 when recorded; 0, logged,
// when the key cannot be written (a run that is not elevated), and the run
// goes on.
int RecordRunningInstaller(const char* programText, unsigned long processId, OsHandle process);

// Removes the record at the run's end.
void RemoveRunningInstallerRecord(void);
