// System and user language apart: the messages come from the section of the
// system's language (GetSystemDefaultLangID), whatever the user's language.
//
// Under Wine both are taken per process, from LC_CTYPE (system language and
// ANSI code page) and LC_MESSAGES (the user's language) of the Unix
// environment it was started with, and a process started from inside Wine
// gets its parent's: setting them in the Windows environment of a child does
// nothing. So CTest runs this file with its own variables in the default
// prefix, once with LC_CTYPE=de_DE.UTF-8 LC_MESSAGES=en_US.UTF-8 and once
// the other way round (the locales must be generated for that).
#include <cstdlib>

#include "harness.h"

using e2e::Finished;

namespace {

// A title and a warning of their own for each language section.
struct SectionTexts {
    unsigned language;
    const char* title;
    const char* warning;
};
const SectionTexts kSections[] = {
    {1033, "Tessarin Setup", "Please update the Novell Client."},
    {1031, "Tessarin-Einrichtung f\xFCr Sicherungen", "Bitte aktualisieren Sie den Novell Client."},
};

const SectionTexts* SectionOf(unsigned language) {
    for (const SectionTexts& section : kSections)
        if (section.language == language) return &section;
    return nullptr;
}

// The language a CTest entry asks for in this variable, or 0.
unsigned Asked(const char* variable) {
    const char* value = std::getenv(variable);
    return value ? static_cast<unsigned>(std::strtoul(value, nullptr, 10)) : 0;
}

class LanguageSplitTest : public e2e::LauncherTest {};

TEST_F(LanguageSplitTest, MessagesComeFromTheSystemLanguageNotTheUsers) {
    const unsigned system = e2e::SystemLanguage();
    const unsigned user = GetUserDefaultLangID();
    if (const unsigned asked = Asked("LAUNCHER_E2E_LANGUAGE")) {
        ASSERT_EQ(asked, system) << "LC_CTYPE did not reach the system language";
    }
    if (const unsigned asked = Asked("LAUNCHER_E2E_USER_LANGUAGE")) {
        ASSERT_EQ(asked, user) << "LC_MESSAGES did not reach the user's language";
    }
    if (system == user) GTEST_SKIP() << "system and user language are both " << system << " here";
    const SectionTexts* expected = SectionOf(system);
    ASSERT_NE(nullptr, expected) << "no texts for system language " << system;
    ASSERT_NE(nullptr, SectionOf(user)) << "no texts for user language " << user;

    AddStandIn("installer.exe");
    ArrangeClient(4, 79);
    std::vector<std::string> lines = {"[GENERAL]", "PROGRAM_TO_LAUNCH=installer.exe"};
    for (const SectionTexts& section : kSections) {
        lines.push_back("[" + std::to_string(section.language) + "]");
        lines.push_back(std::string("MESSAGE_TITLE=") + section.title);
        lines.push_back(std::string("NOVELL_VERSION_INVALID=") + section.warning);
    }
    WriteProfile(lines);

    WatchedRun run = Launch("/s");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ((std::vector<SeenBox>{{expected->title, std::string(expected->warning) + "\n\n"}}),
              run.boxes);
    // What the launcher's own children run under: the languages it had.
    const std::vector<e2e::Record> starts = StartsOf("installer");
    ASSERT_EQ(1u, starts.size());
    EXPECT_EQ(system, starts[0].systemLanguage);
    EXPECT_EQ(user, starts[0].userLanguage);
}

}  // namespace
