// The codes engines count as done, and the verdict of one step.
#include "core/exit_codes.h"

#include "text/text_format.h"

int IsSuccessOrRestartCode(unsigned long code)
{
    return code == WINDOWS_SUCCESS || code == WINDOWS_PRODUCT_VERSION ||
           code == WINDOWS_SUCCESS_REBOOT_REQUIRED || code == WINDOWS_SUCCESS_REBOOT_INITIATED;
}

StepVerdict VerdictOf(RunOutcome outcome, unsigned long windowsCode, const char* detail)
{
    StepVerdict verdict;
    verdict.outcome = outcome;
    verdict.windowsCode = windowsCode;
    FormatText(verdict.detail, sizeof verdict.detail, "%s", detail != nullptr ? detail : "");
    return verdict;
}
