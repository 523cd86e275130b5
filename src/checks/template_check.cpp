// An unattended installation names its answer file with TEMPLATE=<name>; the
// installer will write to it, so it must exist and must not be read-only.
#include "checks/template_check.h"

#include <string.h>

#include "core/byte_text.h"
#include "core/exit_codes.h"
#include "core/path_text.h"
#include "core/run_log.h"
#include "platform/platform.h"

static const char TEMPLATE_KEYWORD[] = "TEMPLATE=";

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
static int CanOpenForReading(const char* name, unsigned long* error)
{
    OsHandle file = OpenFileHandle(name, OS_GENERIC_READ, OS_FILE_SHARE_READ | OS_FILE_SHARE_WRITE,
                                   OS_OPEN_EXISTING, 0);
    if (file == OS_INVALID_HANDLE) {
        *error = LastOsError();
        LogLineWithError(*error, "template \"%s\" cannot be opened", name);
        return 0;
    }
    CloseOsHandle(file);
    return 1;
}

StepVerdict CheckTemplateArgument(const char* argumentText)
{
    // The whole argument text, so that a long name is tested as written.
    char workCopy[COMMAND_CAPACITY];
    const size_t length = TextLength(argumentText);
    const int copiedWhole = length < sizeof workCopy;
    const size_t copied = copiedWhole ? length : sizeof workCopy - 1;
    memcpy(workCopy, argumentText, copied);
    workCopy[copied] = '\0';
    UpperCaseByCharacters(workCopy);

    const char* keyword = FindText(workCopy, TEMPLATE_KEYWORD);
    if (keyword == nullptr) {
        LogLine("template: none named");
        return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
    }
    const char* templateName = keyword + sizeof TEMPLATE_KEYWORD - 1;

    // A name cut by the copy is not the name on the command line: it fails
    // like any name that cannot be opened.
    RunOutcome outcome = OUTCOME_TEMPLATE_NOT_OPENED;
    unsigned long error = WINDOWS_FILENAME_EXCED_RANGE;
    // A lone lead byte at the end is half a character: some systems drop it
    // and open another file, so such a name names no file.
    const int wholeCharacters = !EndsInLoneLeadByte(templateName);
    if (!copiedWhole) {
        LogLine("template: the argument text is too long to test the name");
    } else if (!wholeCharacters) {
        error = WINDOWS_INVALID_NAME;
        LogLine("template \"%s\" names no file: it ends in half a character", templateName);
    }
    if (copiedWhole && wholeCharacters && CanOpenForReading(templateName, &error)) {
        // Unreadable attributes have every bit set, the read-only bit too.
        const unsigned long attributes = GetFileAttributesOf(templateName);
        if ((attributes & OS_FILE_ATTRIBUTE_READONLY) == 0) {
            LogLine("template \"%s\" passed: it exists and is writable", templateName);
            return VerdictOf(OUTCOME_SUCCESS, 0, nullptr);
        }
        if (attributes == OS_INVALID_FILE_ATTRIBUTES)
            LogLineWithError(LastOsError(), "template \"%s\": its attributes cannot be read",
                             templateName);
        else
            LogLine("template \"%s\" is read-only", templateName);
        outcome = OUTCOME_TEMPLATE_READ_ONLY;
        error = 0;
    }
    return VerdictOf(outcome, error, templateName);
}
