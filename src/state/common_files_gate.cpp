// No installer without a place to read its success from.
#include "state/common_files_gate.h"

#include "core/exit_codes.h"
#include "core/run_log.h"
#include "state/version_markers.h"

StepVerdict CheckCommonFilesDir(void)
{
    if (CommonFilesDir[0] != '\0')
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    LogLine("installer not started: the common files directory is unknown, so whether the "
            "installer succeeded could not be read from its status file");
    return VerdictOf(OUTCOME_NO_COMMON_FILES, 0, nullptr);
}
