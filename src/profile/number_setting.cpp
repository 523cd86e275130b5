// A number is digits only; anything else stops the run, since guessing what
// "90m" meant could wait far too long or not at all.
#include "profile/number_setting.h"

#include <string.h>

#include "text/byte_text.h"
#include "text/capacities.h"
#include "core/exit_codes.h"
#include "text/path_text.h"
#include "log/run_log.h"
#include "text/text_format.h"

static const char SETTING_BOX_LAYOUT[] =
    "The value \"%s\" of %s in [GENERAL] of nissetup.ini is not a whole number of %s.\n"
    "Setup has changed nothing.";

// 1 with the number in *number when text is digits only and no more than
// the longest setting.
static int WholeNumber(const char* text, unsigned long* number)
{
    unsigned long value = 0;
    for (const char* at = text; *at != '\0'; ++at) {
        if (*at < '0' || *at > '9')
            return 0;
        const unsigned long digit = (unsigned long)(*at - '0');
        if (value > (LONGEST_NUMBER_SETTING - digit) / 10u)
            return 0;
        value = value * 10u + digit;
    }
    *number = value;
    return 1;
}

StepVerdict ReadNumberSetting(const ProfileKey& key, const char* unit, unsigned long whenEmpty,
                              unsigned long* number, char value[TEXT_CAPACITY])
{
    *number = whenEmpty;
    // A value cut to its buffer has far too many digits, and is refused so.
    ReadProfileValue(key, value, TEXT_CAPACITY);
    if (value[0] == '\0' || WholeNumber(value, number))
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    *number = whenEmpty;
    LogLineOf(SEVERITY_ERROR, "%s=\"%s\": not a whole number of %s from 0 to %u", key.name, value,
              unit, LONGEST_NUMBER_SETTING);
    char boxText[TEXT_CAPACITY];
    // A long value cuts the box short, on a whole character.
    if (!FormatText(boxText, sizeof boxText, SETTING_BOX_LAYOUT, value, key.name, unit) &&
        EndsInLoneLeadByte(boxText))
        boxText[TextLength(boxText) - 1] = '\0';
    return VerdictOf(OUTCOME_BAD_SETTING, WINDOWS_BAD_CONFIGURATION, boxText);
}
