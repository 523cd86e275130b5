// The display's colour depth.
#include <optional>
#include <string>
#include <vector>

#include "checks/color_depth.h"
#include "launcher_fixture.h"

using namespace scripted;
using Lines = std::vector<std::string>;

namespace {

struct DepthCase {
    const char* name;
    std::optional<unsigned long> bits;   // empty: the query writes nothing
    bool passes;
};

void PrintTo(const DepthCase& c, std::ostream* os) { *os << c.name; }

class ColorDepthTest : public LauncherTest, public ::testing::WithParamInterface<DepthCase> {};

TEST_P(ColorDepthTest, MoreThanFourBitsPerPixelPass) {
    world().displayBits = GetParam().bits;
    int exitCode = Run("/s");
    if (GetParam().passes) {
        EXPECT_EQ(exitCode, 0);
        EXPECT_EQ(BoxTexts(), Lines{});
        EXPECT_EQ(StartedCommandLines(), Lines{"install.cmd /s"});
    } else {
        EXPECT_EQ(exitCode, 1);
        ASSERT_EQ(world().boxes.size(), 1u);
        EXPECT_EQ(world().boxes[0].caption, "Corvalin Tessarin Backup Installation");
        EXPECT_EQ(world().boxes[0].text, "The minimum color requirement is 8-bit (256) colors.\n");
        EXPECT_EQ(StartedCommandLines(), Lines{});
        // The client check does not run either.
        EXPECT_EQ(CountOf(Call::ReadProfile, "GENERAL/SOFTWARE_KEY"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Depths, ColorDepthTest,
    ::testing::Values(DepthCase{"One", 1ul, false}, DepthCase{"Four", 4ul, false},
                      DepthCase{"Zero", 0ul, false},
                      DepthCase{"AllBitsSetIsNegative", 0xFFFFFFFFul, false},
                      DepthCase{"QueryWritesNothing", std::nullopt, false},
                      DepthCase{"Five", 5ul, true}, DepthCase{"Eight", 8ul, true},
                      DepthCase{"Fifteen", 15ul, true}, DepthCase{"Sixteen", 16ul, true},
                      DepthCase{"TwentyFour", 24ul, true}, DepthCase{"ThirtyTwo", 32ul, true}),
    [](const ::testing::TestParamInfo<DepthCase>& info) { return std::string(info.param.name); });

TEST_F(LauncherTest, DisplayQueryAsksForTheCurrentModeWithAPresetRecord) {
    EXPECT_EQ(Run(""), 0);
    ASSERT_EQ(world().displayQueries.size(), 1u);
    const DisplayQuery& q = world().displayQueries[0];
    EXPECT_EQ(q.modeNumber, static_cast<unsigned long>(-1));
    EXPECT_EQ(q.recordSize, 148);
    EXPECT_EQ(q.driverExtra, 0);
    EXPECT_EQ(q.preset, 4ul);
}

// The check is handed who sees the station; it shows no box itself.
TEST_F(LauncherTest, CheckColorDepthVerdicts) {
    world().displayBits = 8ul;
    EXPECT_EQ(CheckColorDepth(0, 0).outcome, OUTCOME_SUCCESS);
    world().displayBits = 4ul;
    EXPECT_EQ(CheckColorDepth(0, 0).outcome, OUTCOME_TOO_FEW_COLOURS);
    EXPECT_EQ(CheckColorDepth(1, 0).outcome, OUTCOME_SUCCESS) << "nobody sees the station";
    world().displayBits = std::nullopt;
    EXPECT_EQ(CheckColorDepth(0, 0).outcome, OUTCOME_TOO_FEW_COLOURS) << "no answer reads as 4";
    EXPECT_EQ(CheckColorDepth(0, 1).outcome, OUTCOME_SUCCESS) << "unattended, no answer";
    EXPECT_EQ(BoxTexts(), Lines{});
}

}  // namespace
