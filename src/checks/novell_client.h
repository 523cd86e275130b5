// The prerequisite network client and its version.
#pragma once

#define CLIENT_OK 0
#define CLIENT_NOT_FOUND (-1)
#define CLIENT_VERSION_LOW (-2)

// Probes the registry for the client's version record: CLIENT_NOT_FOUND
// stops the run, CLIENT_VERSION_LOW only draws a warning.
int CheckNovellClient(void);
