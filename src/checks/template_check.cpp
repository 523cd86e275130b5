// An unattended installation names its answer file with TEMPLATE=<name>; the
// installer will write to it, so it must exist and must not be read-only.
#include "checks/template_check.h"

#include <string.h>

#include "text/byte_text.h"
#include "text/text_format.h"
#include "text/capacities.h"
#include "core/exit_codes.h"
#include "text/path_text.h"
#include "log/run_log.h"
#include "text/wide_text.h"
#include "platform/platform.h"

static const char TEMPLATE_KEYWORD[] = "TEMPLATE=";
// After a name found in the UTF-16 argument text, in the box: the name is
// shown as the code page spells it, but was tested whole.
static const char UNICODE_NAME_NOTE[] = " (Unicode name)";

// A step to the next character: in the ANSI code page a lead byte takes its
// trail byte along; in UTF-16 every unit is one.
static const char* StepOver(const char* at)
{
    return NextCharacter(at);
}

static const OsWideChar* StepOver(const OsWideChar* at)
{
    return at + 1;
}

// The template's name in text: what follows the first TEMPLATE= that starts
// at a character, or nullptr. Turns text into capitals first, a to z only and
// character by character, so that a double-byte character stays whole: its
// trail byte may lie in a to z ("\x83\x65" is one Japanese character, not a
// lead byte and an "e"), and may be a T that no keyword starts with.
template <typename Unit>
static const Unit* FindTemplateName(Unit* text)
{
    for (Unit* at = text; *at != 0; at = (Unit*)StepOver(at))
        if (*at >= 'a' && *at <= 'z')
            *at = (Unit)(*at - ('a' - 'A'));
    for (const Unit* at = text; *at != 0; at = StepOver(at)) {
        unsigned long matched = 0;
        while (TEMPLATE_KEYWORD[matched] != '\0' && at[matched] == (Unit)TEMPLATE_KEYWORD[matched])
            ++matched;
        if (TEMPLATE_KEYWORD[matched] == '\0')
            return at + matched;
    }
    return nullptr;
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
// not nullptr.
static StepVerdict TestTemplate(const char* name, const OsWideChar* wideName, int copiedWhole,
                        int wholeCharacters)
{
    // A name cut by the copy is not the name on the command line: it fails
    // like any name that cannot be opened.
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
            return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
        }
        if (attributes == OS_INVALID_FILE_ATTRIBUTES)
            LogLineWithError(LastOsError(), "template \"%s\": its attributes cannot be read",
                             name);
        else
            LogLine("template \"%s\" is read-only", name);
        outcome = OUTCOME_TEMPLATE_READ_ONLY;
        error = 0;
    }
    if (wideName == nullptr)
        return VerdictOf(outcome, error, name);
    char shownName[TEXT_CAPACITY];
    FormatText(shownName, sizeof shownName, "%s%s", name, UNICODE_NAME_NOTE);
    return VerdictOf(outcome, error, shownName);
}

StepVerdict CheckTemplateArgument(const char* argumentText, const OsWideChar* wideArgumentText)
{
    // The whole argument text, so that a long name is tested as written.
    if (wideArgumentText != nullptr) {
        // Where the ANSI text lost characters: the name is found and opened
        // in UTF-16, and shown as the code page spells it.
        OsWideChar workCopy[COMMAND_CAPACITY];
        const unsigned long length = WideLength(wideArgumentText);
        const int copiedWhole = length < COMMAND_CAPACITY;
        const unsigned long copied = copiedWhole ? length : COMMAND_CAPACITY - 1;
        memcpy(workCopy, wideArgumentText, copied * sizeof(OsWideChar));
        workCopy[copied] = 0;
        const OsWideChar* templateName = FindTemplateName(workCopy);
        if (templateName == nullptr) {
            LogLine("template: none named");
            return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
        }
        char shownName[TEXT_CAPACITY];
        SpellInAnsi(templateName, shownName, sizeof shownName);
        LogLine("template \"%s\": tested by its UTF-16 name", shownName);
        return TestTemplate(shownName, templateName, copiedWhole, 1);
    }
    char workCopy[COMMAND_CAPACITY];
    const unsigned long length = TextLength(argumentText);
    const int copiedWhole = length < sizeof workCopy;
    const unsigned long copied = copiedWhole ? length : sizeof workCopy - 1;
    memcpy(workCopy, argumentText, copied);
    workCopy[copied] = '\0';
    const char* templateName = FindTemplateName(workCopy);
    if (templateName == nullptr) {
        LogLine("template: none named");
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    }
    // A lone lead byte at the end is half a character: some systems drop it
    // and open another file, so such a name names no file.
    return TestTemplate(templateName, nullptr, copiedWhole, !EndsInLoneLeadByte(templateName));
}
