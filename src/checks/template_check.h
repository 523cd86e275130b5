// The silent-installation template named by "TEMPLATE=" on the command line.
#pragma once

// 1: no template named; 2: the named template exists and is writable;
// 0: the check has shown its box and the run must stop.
int CheckTemplateArgument(const char* argumentText);
