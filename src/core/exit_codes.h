// Exit codes of the launcher: all a calling script or agent learns of a run.
#pragma once

// The installer recorded success and the post-install chain has run.
#define EXIT_CHAIN_DONE 0
// The run stopped: a check refused, the installer could not start, or it did
// not record success.
#define EXIT_STOPPED 1
