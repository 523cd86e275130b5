// An unattended installation names its answer file with TEMPLATE=<name>; the
// installer will write to it, so it must exist and must not be read-only.
#include "checks/template_check.h"

#include <string.h>

#include "core/capacities.h"
#include "core/exit_codes.h"
#include "core/path_text.h"
#include "core/run_log.h"
#include "core/wide_text.h"
#include "platform/platform.h"
#include "profile/message_report.h"

static const char TEMPLATE_KEYWORD[] = "TEMPLATE=";
static const char TEMPLATE_BOX_LAYOUT[] = "%s\nTemplate File=>%s";
static const char WIDE_TEMPLATE_BOX_LAYOUT[] = "%s\nTemplate File=>%s (Unicode name)";

enum { NO_TEMPLATE_NAMED = 1, TEMPLATE_PASSED = 2, TEMPLATE_REFUSED = 0 };

// Capitals by the characters of the ANSI code page: a to z only, and a
// double-byte character stays whole, since its trail byte may lie in a to z
// ("\x83\x65" is one Japanese character, not a lead byte and an "e").
static void UpperCaseByCharacters(char* text)
{
    // A lead byte last stays a byte of its own; the terminator is not passed.
    for (char* at = text; *at != '\0'; at = (char*)NextCharacter(at)) {
        if (*at >= 'a' && *at <= 'z')
            *at = (char)(*at - ('a' - 'A'));
    }
}

// 1 when the file opens for reading; else 0 with the open's error in *error.
// A name the code page cannot spell is opened by its UTF-16 form, wideName.
static int CanOpenForReading(const char* name, const OsWideChar* wideName, unsigned long* error)
{
    const unsigned long share = OS_FILE_SHARE_READ | OS_FILE_SHARE_WRITE;
    OsHandle file = wideName != nullptr
                        ? OpenFileHandleWide(wideName, OS_GENERIC_READ, share, OS_OPEN_EXISTING, 0)
                        : OpenFileHandle(name, OS_GENERIC_READ, share, OS_OPEN_EXISTING, 0);
    if (file == OS_INVALID_HANDLE) {
        *error = LastOsError();
        LogLineWithError(*error, "template \"%s\" cannot be opened", name);
        return 0;
    }
    CloseOsHandle(file);
    return 1;
}

// Tests the named template: shown as name, opened by wideName where it is
// not nullptr. 1 when it passed, else 0 after its box.
static int TestTemplate(const char* name, const OsWideChar* wideName, int copiedWhole,
                        int wholeCharacters)
{
    // A name cut by the copy is not the name on the command line: it fails
    // like any name that cannot be opened.
    const ProfileKey* messageKey = &KEY_TEMPLATE_NOTEXIST;
    RunOutcome outcome = OUTCOME_TEMPLATE_NOT_OPENED;
    unsigned long error = WINDOWS_FILENAME_EXCED_RANGE;
    if (!copiedWhole) {
        LogLine("template: the argument text is too long to test the name");
    } else if (!wholeCharacters) {
        error = WINDOWS_INVALID_NAME;
        LogLine("template \"%s\" names no file: it ends in half a character", name);
    }
    if (copiedWhole && wholeCharacters && CanOpenForReading(name, wideName, &error)) {
        // Unreadable attributes have every bit set, the read-only bit too.
        const unsigned long attributes =
            wideName != nullptr ? GetFileAttributesOfWide(wideName) : GetFileAttributesOf(name);
        if ((attributes & OS_FILE_ATTRIBUTE_READONLY) == 0) {
            LogLine("template \"%s\" passed: it exists and is writable", name);
            return 1;
        }
        if (attributes == OS_INVALID_FILE_ATTRIBUTES)
            LogLineWithError(LastOsError(), "template \"%s\": its attributes cannot be read",
                             name);
        else
            LogLine("template \"%s\" is read-only", name);
        messageKey = &KEY_TEMPLATE_READONLY;
        outcome = OUTCOME_TEMPLATE_READ_ONLY;
        error = 0;
    }
    ShowProfileMessage(*messageKey,
                       wideName != nullptr ? WIDE_TEMPLATE_BOX_LAYOUT : TEMPLATE_BOX_LAYOUT, name);
    EndRunWith(outcome, error);
    return 0;
}

// The argument text in UTF-16, where the ANSI one lost characters: the name
// is found and opened there, and shown as the code page spells it.
static int CheckWideTemplateArgument(const OsWideChar* argumentText)
{
    OsWideChar workCopy[COMMAND_CAPACITY];
    const unsigned long length = WideLength(argumentText);
    const int copiedWhole = length < COMMAND_CAPACITY;
    const unsigned long copied = copiedWhole ? length : COMMAND_CAPACITY - 1;
    memcpy(workCopy, argumentText, copied * sizeof(OsWideChar));
    workCopy[copied] = 0;
    for (OsWideChar* at = workCopy; *at != 0; ++at)
        if (*at >= u'a' && *at <= u'z')
            *at = (OsWideChar)(*at - (u'a' - u'A'));

    for (const OsWideChar* at = workCopy; *at != 0; ++at) {
        unsigned long matched = 0;
        while (TEMPLATE_KEYWORD[matched] != '\0' &&
               at[matched] == (OsWideChar)TEMPLATE_KEYWORD[matched])
            ++matched;
        if (TEMPLATE_KEYWORD[matched] != '\0')
            continue;
        // In capitals, as the ANSI name is tested: a to z only.
        const OsWideChar* templateName = at + matched;
        char shownName[TEXT_CAPACITY];
        SpellInAnsi(templateName, shownName, sizeof shownName);
        LogLine("template \"%s\": tested by its UTF-16 name", shownName);
        return TestTemplate(shownName, templateName, copiedWhole, 1) ? TEMPLATE_PASSED
                                                                     : TEMPLATE_REFUSED;
    }
    LogLine("template: none named");
    return NO_TEMPLATE_NAMED;
}

int CheckTemplateArgument(const char* argumentText, const OsWideChar* wideArgumentText)
{
    if (wideArgumentText != nullptr)
        return CheckWideTemplateArgument(wideArgumentText);
    // The whole argument text, so that a long name is tested as written.
    char workCopy[COMMAND_CAPACITY];
    const size_t length = strlen(argumentText);
    const int copiedWhole = length < sizeof workCopy;
    const size_t copied = copiedWhole ? length : sizeof workCopy - 1;
    memcpy(workCopy, argumentText, copied);
    workCopy[copied] = '\0';
    UpperCaseByCharacters(workCopy);

    const char* keyword = strstr(workCopy, TEMPLATE_KEYWORD);
    if (keyword == nullptr) {
        LogLine("template: none named");
        return NO_TEMPLATE_NAMED;
    }
    const char* templateName = keyword + sizeof TEMPLATE_KEYWORD - 1;
    // A lone lead byte at the end is half a character: some systems drop it
    // and open another file, so such a name names no file.
    return TestTemplate(templateName, nullptr, copiedWhole, !EndsInLoneLeadByte(templateName))
               ? TEMPLATE_PASSED
               : TEMPLATE_REFUSED;
}
