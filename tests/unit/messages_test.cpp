// Every message the launcher can show: its built-in text, the profile's own
// text in its place, and the cuts at 511 characters, each as the box shows it.
#include <string>
#include <vector>

#include "launcher_fixture.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

// How to make a run show the message.
enum class Scene {
    TemplateMissing,
    TemplateReadOnly,
    TooFewColours,
    ClientMissing,
    ClientTooOld,
    Recursion,
    InstallerMissing,
};

struct MessageCase {
    const char* key;          // the profile key whose text is tested
    Scene scene;
    std::string builtIn;      // the box with the built-in texts
    std::string fromProfile;  // the box with the key set to "Own text."
    std::string of500;        // the box with the key set to 500 times 'k'
    // Zero only for the client that is too old, since that message is a warning and the run goes
    // on.
    int exitCode;
};

// GoogleTest finds this by argument lookup and prints the key for a failing case instead of the
// raw bytes of the struct.
void PrintTo(const MessageCase& c, std::ostream* os) { *os << c.key; }

class MessageTest : public LauncherTest, public ::testing::WithParamInterface<MessageCase> {
protected:
    // Runs the scene with the key set to value (or left out) and returns the
    // one box it showed.
    Box RunScene(const char* value) {
        const MessageCase& c = GetParam();
        // Null leaves the key out, which gives the built-in text. An empty string would set the
        // key to an empty text, which is a different case.
        if (value) Profile("1033", c.key, value);
        std::string args = "/s";
        switch (c.scene) {
        case Scene::TemplateMissing: args = "TEMPLATE=c:\\none.ini"; break;
        case Scene::TemplateReadOnly:
            // 0x21 is the Win32 read-only attribute 0x01 together with archive 0x20. The path is
            // in capitals while the argument is not, and the box shows the capitals.
            AddFile("C:\\T.INI", 0x21);
            args = "TEMPLATE=c:\\t.ini";
            break;
        case Scene::TooFewColours: world().displayBits = 4ul; break;
        case Scene::ClientMissing: RemoveRegistryKey("SOFTWARE\\Novell"); break;
        // One step below the 4.80 that the message asks for.
        case Scene::ClientTooOld: ClientVersion(4, 79); break;
        case Scene::Recursion: args = "/log=install.cmd.txt"; break;
        // The failing start is matched by its full command line, so it has to repeat the "/s" that
        // args holds by default.
        case Scene::InstallerMissing: world().failingStarts.insert("install.cmd /s"); break;
        }
        EXPECT_EQ(Run(args), c.exitCode);
        EXPECT_EQ(world().boxes.size(), 1u);
        // A method that returns a value cannot use ASSERT, so a placeholder stands in when no box
        // came up. The caller's comparisons then fail without indexing an empty list.
        return world().boxes.empty() ? Box{"<none>", "<none>", 0} : world().boxes[0];
    }
};

TEST_P(MessageTest, BuiltInTextWithoutAProfile) {
    const Box box = RunScene(nullptr);
    EXPECT_EQ(box.text, GetParam().builtIn);
    EXPECT_EQ(box.caption, "Corvalin Tessarin Backup Installation");
}

TEST_P(MessageTest, ProfileTextTakesItsPlace) {
    Profile("1033", "MESSAGE_TITLE", "Backup Setup");
    // Another language's text is no fallback.
    Profile("1031", GetParam().key, "Eigener Text.");
    const Box box = RunScene("Own text.");
    EXPECT_EQ(box.text, GetParam().fromProfile);
    EXPECT_EQ(box.caption, "Backup Setup");
}

// The limit covers the finished text, not just the profile's part. 500 characters leave room for
// 11 more, so "\nTemplate File=>..." is cut to "\nTemplate F". The colour message adds a single
// newline and stays whole at 501.
TEST_P(MessageTest, LongTextCutsTheLayoutAt511) {
    const Box box = RunScene(std::string(500, 'k').c_str());
    EXPECT_EQ(box.text, GetParam().of500);
    EXPECT_LE(box.text.size(), 511u);
}

TEST_P(MessageTest, TextOf600CharactersArrivesAs511) {
    const Box box = RunScene(std::string(600, 'k').c_str());
    const std::string& builtIn = GetParam().builtIn;
    // The abort text follows the not-installed message; every other key leads.
    const std::string before =
        std::string(GetParam().key) == "ABORT" ? builtIn.substr(0, builtIn.find("\n\n") + 2) : "";
    EXPECT_EQ(box.text, before + std::string(511 - before.size(), 'k'));
}

const char kNotInstalled[] = "Novell Client for Windows is not installed on the computer.";
const char kAbort[] =
    "Please install the Novell Client prior to installing the Corvalin Tessarin Backup components.";
const std::string k500(500, 'k');

// NOVELL_NOT_EXIST and ABORT share one scene and one built-in box, and each case replaces only its
// own half of it. The keys also serve as test names, which works because they consist of letters
// and underscores alone.
INSTANTIATE_TEST_SUITE_P(
    Catalogue, MessageTest,
    ::testing::Values(
        MessageCase{"TEMPLATE_NOTEXIST", Scene::TemplateMissing,
                    "The template file for silent installation does not exist.\n"
                    "Template File=>C:\\NONE.INI",
                    "Own text.\nTemplate File=>C:\\NONE.INI", k500 + "\nTemplate F", 1},
        MessageCase{"TEMPLATE_READONLY", Scene::TemplateReadOnly,
                    "The template file for silent installation is read only.\n"
                    "Please make the file writable\nTemplate File=>C:\\T.INI",
                    "Own text.\nTemplate File=>C:\\T.INI", k500 + "\nTemplate F", 1},
        MessageCase{"INSUFFICIENT_COLOR", Scene::TooFewColours,
                    "The minimum color requirement is 8-bit (256) colors.\n", "Own text.\n",
                    k500 + "\n", 1},
        MessageCase{"NOVELL_NOT_EXIST", Scene::ClientMissing,
                    std::string(kNotInstalled) + "\n\n" + kAbort + "\n",
                    std::string("Own text.\n\n") + kAbort + "\n", k500 + "\n\nPlease in", 1},
        MessageCase{"ABORT", Scene::ClientMissing,
                    std::string(kNotInstalled) + "\n\n" + kAbort + "\n",
                    std::string(kNotInstalled) + "\n\nOwn text.\n",
                    std::string(kNotInstalled) + "\n\n" + std::string(450, 'k'), 1},
        MessageCase{"NOVELL_VERSION_INVALID", Scene::ClientTooOld,
                    "Novell Client version 4.80 or higher is recommended to install this "
                    "product.\n\n",
                    "Own text.\n\n", k500 + "\n\n", 0},
        MessageCase{"PROGRAM_RECURSIVE", Scene::Recursion,
                    "The launched program is the same as the running program.\n"
                    "Program name==>install.cmd",
                    "Own text.\nProgram name==>install.cmd", k500 + "\nProgram na", 1},
        MessageCase{"PROGRAM_NOT_EXIST", Scene::InstallerMissing,
                    "Installation program does not exist.\nProgram name==>install.cmd",
                    "Own text.\nProgram name==>install.cmd", k500 + "\nProgram na", 1}),
    [](const ::testing::TestParamInfo<MessageCase>& info) { return std::string(info.param.key); });

TEST_F(LauncherTest, CaptionOf600CharactersArrivesAs511) {
    Profile("1033", "MESSAGE_TITLE", std::string(600, 't'));
    // Run("") leaves a blank after the program name, and the failing start has to be spelled with
    // it.
    world().failingStarts.insert("install.cmd ");
    EXPECT_EQ(Run(""), 1);
    ASSERT_EQ(world().boxes.size(), 1u);
    EXPECT_EQ(world().boxes[0].caption, std::string(511, 't'));
}

TEST_F(LauncherTest, EmptyProfileTextIsShownEmptyNotAsTheBuiltInText) {
    RemoveRegistryKey("SOFTWARE\\Novell");
    Profile("1033", "ABORT", "");
    Profile("1033", "NOVELL_NOT_EXIST", "");
    EXPECT_EQ(Run(""), 1);
    // What remains is the layout: two newlines between the empty texts and one after the second.
    EXPECT_EQ(BoxTexts(), Lines{"\n\n\n"});
}

// The doubled backslash in the C++ literal puts a backslash and an 'n' into the profile. The only
// line break in the box is the one the layout adds before "Program name".
TEST_F(LauncherTest, BackslashNInAProfileMessageStaysTwoCharacters) {
    Profile("1033", "PROGRAM_NOT_EXIST", "Missing\\nprogram");
    world().failingStarts.insert("install.cmd ");
    EXPECT_EQ(Run(""), 1);
    EXPECT_EQ(BoxTexts(), Lines{"Missing\\nprogram\nProgram name==>install.cmd"});
}

}  // namespace
