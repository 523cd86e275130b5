// The cut of the argument text from any command line, and the template name
// taken from it: no read past the line's end, the argument text a tail of the
// line, and the template check's box naming at most 511 characters.
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <string>

#include "checks/template_check.h"
#include "fuzz_checks.h"
#include "launcher/argument_text.h"
#include "scripted_platform.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    scripted::ResetWorld();
    scripted::World& world = scripted::TheWorld();
    // The first byte picks the code page: with its low bit set, Shift-JIS
    // (932), so that lead bytes meet quotes and the line's end.
    if (size > 0 && (data[0] & 1) != 0)
        world.ansiCodePage = 932;
    if (size > 0) {
        ++data;
        --size;
    }
    // The line in a buffer of its exact size, so any over-read is caught.
    const size_t length = strnlen((const char*)data, size);
    char* line = (char*)malloc(length + 1);
    memcpy(line, data, length);
    line[length] = '\0';

    const char* argumentText = ArgumentTextOf(line);
    Require(argumentText >= line && argumentText <= line + length, "argument text outside the line");
    Require(*argumentText == '\0' || (unsigned char)*argumentText > ' ',
            "argument text starts with a blank or control byte");

    // A writable template where the name would point, when there is one.
    // Capitals by characters: a lead byte and the byte after it stay.
    std::string upper(argumentText);
    for (size_t at = 0; at < upper.size(); ++at) {
        const unsigned char c = (unsigned char)upper[at];
        if (scripted::IsLeadByteIn(world.ansiCodePage, (unsigned char)c))
            ++at;
        else if (c >= 'a' && c <= 'z')
            upper[at] = (char)(c - 32);
    }
    // The keyword counts only where a character starts: after a lead byte,
    // "T" is a trail byte.
    size_t keyword = std::string::npos;
    for (size_t at = 0; at < upper.size() && keyword == std::string::npos;
         at += scripted::IsLeadByteIn(world.ansiCodePage, (unsigned char)upper[at]) ? 2 : 1)
        if (upper.compare(at, 9, "TEMPLATE=") == 0)
            keyword = at;
    if (keyword != std::string::npos && (length & 1) != 0)
        scripted::AddFile(upper.substr(keyword + 9), 0x20);

    const StepVerdict verdict = CheckTemplateArgument(argumentText);
    if (keyword == std::string::npos) {
        Require(verdict.outcome == OUTCOME_SUCCESS, "no keyword, yet the check did not pass at once");
        Require(world.boxes.empty() && world.fileOpens.empty(), "no keyword, yet a file or a box");
    } else {
        // A name that ends in half a character names no file.
        const std::string name = upper.substr(keyword + 9);
        size_t at = 0;
        bool halfAtTheEnd = false;
        while (at < name.size()) {
            const bool lead = scripted::IsLeadByteIn(world.ansiCodePage, (unsigned char)name[at]);
            halfAtTheEnd = lead && at + 1 == name.size();
            at += lead ? 2 : 1;
        }
        if (halfAtTheEnd)
            Require(world.fileOpens.empty(), "a name ending in half a character was opened");
        else
            Require(!world.fileOpens.empty() || upper.size() - keyword - 9 >= 32768,
                    "a named template was not opened");
        if (!world.fileOpens.empty())
            Require(world.fileOpens[0].name == upper.substr(keyword + 9), "the opened name is not the whole tail");
    }
    RequireSoundEnd("\\Novell\\ni");
    free(line);
    return 0;
}
