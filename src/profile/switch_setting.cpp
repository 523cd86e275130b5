// An on-or-off setting is "0" or "1"; "yes" or "true" could mean either to
// whoever wrote it, and a guess could wait for ever or not at all.
#include "profile/switch_setting.h"

#include "log/run_log.h"
#include "text/byte_text.h"
#include "text/path_text.h"
#include "text/text_format.h"

static const char SWITCH_BOX_LAYOUT[] =
    "The value \"%s\" of %s in [GENERAL] of nissetup.ini is not 0 or 1.\n"
    "Setup has changed nothing.";

StepVerdict ReadSwitchSetting(const ProfileKey& key, int* on, char value[TEXT_CAPACITY])
{
    ReadProfileValue(key, value, TEXT_CAPACITY);
    *on = 0;
    if (value[0] == '\0' || (value[0] == '0' && value[1] == '\0'))
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    if (value[0] == '1' && value[1] == '\0') {
        *on = 1;
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    }
    LogLine("%s=\"%s\": neither 0 nor 1", key.name, value);
    char boxText[TEXT_CAPACITY];
    if (!FormatText(boxText, sizeof boxText, SWITCH_BOX_LAYOUT, value, key.name) &&
        EndsInLoneLeadByte(boxText))
        boxText[TextLength(boxText) - 1] = '\0';
    return VerdictOf(OUTCOME_BAD_SETTING, WINDOWS_BAD_CONFIGURATION, boxText);
}
