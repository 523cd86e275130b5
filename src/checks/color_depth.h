// The display's colour depth.
#pragma once

// Bits per pixel of the current display mode; 4 when the query wrote nothing.
int QueryColorDepth(void);

// The colour-depth step: 1 to go on, 0 after the colour box (stop the run).
int ColorDepthAllowsRun(void);
