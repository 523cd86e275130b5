// The watcher itself: a box of another make than the launcher's (more
// buttons than OK, or an owner) does not compare equal to an expected
// {caption, text}, so a launcher that showed one would fail its test.
#include "harness.h"

using e2e::Finished;

namespace {

struct MakeCase {
    const char* kind;  // box_maker.exe's argument
    SeenBox seen;
    bool launcherKind;  // equal to the {caption, text} the suite writes
};

void PrintTo(const MakeCase& c, std::ostream* out) { *out << c.kind; }

class BoxMakeTest : public ::testing::TestWithParam<MakeCase> {};

TEST_P(BoxMakeTest, WatcherRecordsButtonsAndOwner) {
    const MakeCase& c = GetParam();
    ASSERT_TRUE(e2e::Exists(e2e::Built().boxMakerExe))
        << "box_maker.exe not found at " << e2e::Built().boxMakerExe;

    WatchedRun run = RunWatched("\"" + e2e::Built().boxMakerExe + "\" " + c.kind, "");

    ASSERT_TRUE(Finished(run));
    EXPECT_EQ(std::vector<SeenBox>{c.seen}, run.boxes);
    EXPECT_EQ(static_cast<unsigned long>(IDOK), run.exitCode) << "the watcher answers OK";
    ASSERT_EQ(1u, run.boxes.size());
    EXPECT_EQ(c.launcherKind, (run.boxes[0] == SeenBox{"Box Maker", c.kind}));
}

INSTANTIATE_TEST_SUITE_P(
    Watcher, BoxMakeTest,
    ::testing::Values(MakeCase{"ok", {"Box Maker", "ok", {IDOK}, false}, true},
                      MakeCase{"okcancel", {"Box Maker", "okcancel", {IDOK, IDCANCEL}, false}, false},
                      MakeCase{"owned", {"Box Maker", "owned", {IDOK}, true}, false}),
    [](const ::testing::TestParamInfo<MakeCase>& info) { return std::string(info.param.kind); });

}  // namespace
