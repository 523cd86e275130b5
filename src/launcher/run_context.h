// The machine and account a run happens on, for the first lines of its log.
#pragma once

// Logs one line each: computer, account, session, elevation, Windows
// version, architecture and registry view, languages and code page, the
// local time's offset from UTC. A query that fails says "unknown". Asks
// nothing without a log.
void LogRunContext(void);
