// Every report to the user is one message box laid out from a profile message.
#include "profile/message_report.h"

#include "text/byte_text.h"
#include "text/path_text.h"
#include "log/run_log.h"
#include "text/text_format.h"
#include "platform/platform.h"

char MessageTitle[TEXT_CAPACITY];

static const char* PassedOverBecause(BoxPolicy boxes)
{
    switch (boxes) {
    case BOXES_PASSED_OVER_UNATTENDED: return "UNATTENDED is set";
    case BOXES_PASSED_OVER_SESSION_ZERO: return "session 0, which nobody sees";
    default: return "nobody can answer it";
    }
}

void ShowProfileMessage(BoxPolicy boxes, const ProfileKey& messageKey, const char* layout,
                        const char* detail, Severity severity)
{
    char messageText[TEXT_CAPACITY];
    char boxText[TEXT_CAPACITY];
    ReadProfileValue(messageKey, messageText, sizeof messageText);
    // A box text that would not fit is cut: a shorter box beats an overrun,
    // and the cut ends on a whole character.
    if (!FormatText(boxText, sizeof boxText, layout, messageText, detail) &&
        EndsInLoneLeadByte(boxText))
        boxText[TextLength(boxText) - 1] = '\0';
    ShowBuiltInMessage(boxes, messageKey.name, boxText, severity);
}

void ShowBuiltInMessage(BoxPolicy boxes, const char* name, const char* boxText,
                        Severity severity)
{
    // Logged first: should the box never be answered, the log still says why.
    if (boxes == BOXES_SHOWN) {
        LogLineOf(severity, "message box %s shown: caption \"%s\", text \"%s\"", name,
                  MessageTitle, boxText);
        FlushRunLog();
        ShowMessageBox(boxText, MessageTitle, OS_MB_OK);
    } else {
        LogLineOf(severity, "message box %s passed over (%s): caption \"%s\", text \"%s\"", name,
                PassedOverBecause(boxes), MessageTitle, boxText);
    }
}
