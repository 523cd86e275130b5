// Every report to the user is one message box laid out from a profile message.
#include "launcher/messages.h"

#include "launcher/text_format.h"
#include "platform/platform.h"

char MessageTitle[TEXT_CAPACITY];

void ShowProfileMessage(const ProfileKey& messageKey, const char* layout, const char* detail)
{
    char messageText[TEXT_CAPACITY];
    char boxText[TEXT_CAPACITY];
    ReadProfileValue(messageKey, messageText, sizeof messageText);
    // A box text that would not fit is cut: a shorter box beats an overrun.
    FormatText(boxText, sizeof boxText, layout, messageText, detail);
    ShowMessageBox(boxText, MessageTitle);
}
