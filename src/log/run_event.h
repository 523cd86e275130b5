// The run's one event in the Application log: what the fleet's collectors
// (event forwarding, Intune's diagnostics, a SIEM query) find of a run.
#pragma once

#include "log/run_log.h"

// The source every run reports under, and where an elevated run registers
// it, as the system's eventcreate registers its own: EventCreate.exe holds a
// text for each ID from 1 to 1000 that shows the event's one string whole.
#define EVENT_SOURCE_NAME "Corvalin Tessarin Setup"
#define EVENT_SOURCE_KEY \
    "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application\\Corvalin Tessarin Setup"

// Registers the source where its key is absent and the run is elevated, and
// logs it; a key that is there is left as it is.
void RegisterRunEventSource(void);

// Reports the run's event: eventId (1 to 1000, no other bits), the type its
// severity gives, and one string: lastLine, a line break, then the log's
// path or "no log: <why>". A refused report is logged (before the last line
// is).
void ReportRunEvent(unsigned long eventId, Severity severity, const char* lastLine);
