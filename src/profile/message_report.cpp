// Every report to the user is one message box laid out from a profile message.
#include "profile/message_report.h"

#include "core/run_log.h"
#include "core/text_format.h"
#include "platform/platform.h"

char MessageTitle[TEXT_CAPACITY];
int BoxesCanBeAnswered = 1;

void ShowProfileMessage(const ProfileKey& messageKey, const char* layout, const char* detail)
{
    char messageText[TEXT_CAPACITY];
    char boxText[TEXT_CAPACITY];
    ReadProfileValue(messageKey, messageText, sizeof messageText);
    // A box text that would not fit is cut: a shorter box beats an overrun.
    FormatText(boxText, sizeof boxText, layout, messageText, detail);
    // Logged first: should the box never be answered, the log still says why.
    LogLine("message box %s %s: caption \"%s\", text \"%s\"", messageKey.name,
            BoxesCanBeAnswered ? "shown" : "passed over (nobody can answer it)", MessageTitle,
            boxText);
    if (BoxesCanBeAnswered)
        ShowMessageBox(boxText, MessageTitle, OS_MB_OK);
}
