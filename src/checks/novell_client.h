// The prerequisite network client and its version.
#pragma once

#define CLIENT_OK 0
#define CLIENT_NOT_FOUND (-1)
#define CLIENT_VERSION_LOW (-2)

// Probes the registry for the client's version record.
int CheckNovellClient(void);

// The client step: shows the warning or the not-installed box as the probe's
// result asks. 1 to go on, 0 after the not-installed box (stop the run).
int NovellClientAllowsRun(const char* abortText);
