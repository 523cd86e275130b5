// A setting of two values: "0" or "1", "PLAIN" or "CMTRACE"; "yes" or "true"
// could mean either to whoever wrote it, and a guess could wait for ever or
// not at all.
#include "profile/switch_setting.h"

#include "log/run_log.h"
#include "text/byte_text.h"
#include "text/path_text.h"
#include "text/text_format.h"

static const char SWITCH_BOX_LAYOUT[] =
    "The value \"%s\" of %s in [GENERAL] of nissetup.ini is not %s or %s.\n"
    "Setup has changed nothing.";

StepVerdict ReadChoiceSetting(const ProfileKey& key, const char* first, const char* second,
                              int* choice, char value[TEXT_CAPACITY])
{
    ReadProfileValue(key, value, TEXT_CAPACITY);
    *choice = 0;
    if (value[0] == '\0' || SameLetters(value, first))
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    if (SameLetters(value, second)) {
        *choice = 1;
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    }
    LogLineOf(SEVERITY_ERROR, "%s=\"%s\": neither %s nor %s", key.name, value, first, second);
    char boxText[TEXT_CAPACITY];
    if (!FormatText(boxText, sizeof boxText, SWITCH_BOX_LAYOUT, value, key.name, first, second) &&
        EndsInLoneLeadByte(boxText))
        boxText[TextLength(boxText) - 1] = '\0';
    return VerdictOf(OUTCOME_BAD_SETTING, WINDOWS_BAD_CONFIGURATION, boxText);
}

StepVerdict ReadSwitchSetting(const ProfileKey& key, int* on, char value[TEXT_CAPACITY])
{
    return ReadChoiceSetting(key, "0", "1", on, value);
}
