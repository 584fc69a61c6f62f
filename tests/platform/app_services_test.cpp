// SPDX-License-Identifier: MIT
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "platform/app_services.h"
#include "tests/support/recording_services.h"

namespace {

// Compared character for character with what ShowWarning reports, so wording and line breaks here
// must change together with the program's own. The length matters too: 134 characters, hence the
// 889 in the cut cases below (889 + 134 = 1023).
const std::string kWarningSuffix =
    "\n\nYou can continue working with the progam, but it's best to fix the problem "
    "before you do so, and save your work as soon as possible.";
// At 150 characters it is longer than the warning's, so it starts to be cut at shorter texts: 873
// + 150 = 1023.
const std::string kFatalSuffix =
    "\n\nUnfortunately, it's not possible for the program to continue running. You "
    "should try to fix the problem before starting any more work in Tamborillo.";

// EXPECT_EXIT reads its last argument as a regular expression, so literal text has to be escaped
// first: "a.b" becomes "a\.b". Unescaped, the full stop would match any character and a wrong text
// could pass.
std::string EscapeRegex(const std::string& text)
{
    std::string out;
    for (char ch : text) {
        if (std::string(".[]()*+?{}|^$\\").find(ch) != std::string::npos) out += '\\';
        out += ch;
    }
    return out;
}

TEST(Reports, WarningAppendsItsSuffixUnderTheEditorCaption)
{
    CScopedRecorder rec;
    ShowWarning("Disk full.");
    // An assertion, not an expectation: the lines below index the first report, which must not
    // happen on an empty list.
    ASSERT_EQ(rec->reports.size(), 1u);
    EXPECT_EQ(rec->reports[0].kind, "warning");
    EXPECT_EQ(rec->reports[0].caption, "Tamborillo error");
    EXPECT_EQ(rec->reports[0].text, "Disk full." + kWarningSuffix);
}

TEST(Reports, ComposedTextIsCutToTheBufferWithItsNul)
{
    struct Case {
        std::size_t textLength;
        bool fatal;
        std::size_t suffixKept;
    };
    // 1023 characters fit: the warning suffix is whole up to a text of 889, the
    // fatal one up to 873; a text longer than the buffer keeps only itself.
    const Case cases[] = {
        {889, false, kWarningSuffix.size()},
        {890, false, kWarningSuffix.size() - 1},
        {1023, false, 0},
        {5000, false, 0},
        {873, true, kFatalSuffix.size()},
        {874, true, kFatalSuffix.size() - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.textLength << (c.fatal ? " fatal" : " warning"));
        const std::string text(c.textLength, 'x');
        const std::string& suffix = c.fatal ? kFatalSuffix : kWarningSuffix;
        // One character of the buffer goes to the NUL. A text of 890 with the warning suffix makes
        // 1024, so the last character of the suffix is lost; a text of 5000 leaves 1023 of its own
        // and no suffix.
        const std::string expected = (text + suffix).substr(0, kReportBufferSize - 1);
        // A fatal error ends the process, so it runs in a child whose recorder can't be read from
        // here; only its printed output and exit status can be checked.
        if (c.fatal) {
            // The recorder prints the composed text and a line break: its tail
            // shows exactly where the cut fell.
            EXPECT_EXIT(
                {
                    CScopedRecorder rec;
                    ShowFatalError(text.c_str());
                },
                testing::ExitedWithCode(1), EscapeRegex(expected.substr(expected.size() - 40)) + "\n");
            // Checks the table against the computed text: for 874 it is 1023 - 874 = 149, one
            // short of the suffix. Without the min, a text longer than the buffer would wrap the
            // unsigned subtraction.
            EXPECT_EQ(expected.size() - std::min(c.textLength, kReportBufferSize - 1), c.suffixKept);
        } else {
            // A new recorder for each case, so that report 0 is this case's.
            CScopedRecorder rec;
            ShowWarning(text.c_str());
            EXPECT_EQ(rec->reports.at(0).text, expected);
            EXPECT_EQ(expected.size() - std::min(c.textLength, kReportBufferSize - 1), c.suffixKept);
        }
    }
}

TEST(Reports, FatalShowsItsTextThenEndsWithStatusOne)
{
    EXPECT_EXIT(
        {
            CScopedRecorder rec;
            ShowFatalError("Out of memory in a critical state.");
        },
        testing::ExitedWithCode(1),
        "FATAL\\[Tamborillo error\\]: Out of memory in a critical state\\.\n\nUnfortunately, it's not "
        "possible "
        "for the program to continue running\\. You should try to fix the problem before starting any more "
        "work in Tamborillo\\.");
}

TEST(Reports, ConfirmationIsTrueOnlyForYes)
{
    CScopedRecorder rec;
    // Taken in order, one per question; the third question finds none left and must count as a no.
    rec->answers = {true, false};
    EXPECT_TRUE(AskConfirmation("Delete it?"));
    EXPECT_FALSE(AskConfirmation("Delete it?"));
    EXPECT_FALSE(AskConfirmation("Delete it?")); // closed without an answer
    ASSERT_EQ(rec->reports.size(), 3u);
    EXPECT_EQ(rec->reports[0].caption, "Tamborillo confirmation");
    EXPECT_EQ(rec->reports[0].text, "Delete it?"); // unchanged: no suffix
}

TEST(BusyCursor, NestsAndEndsOnUnwinding)
{
    CScopedRecorder rec;
    try {
        CBusyCursor outer;
        {
            CBusyCursor inner;
            EXPECT_EQ(BusyDepth(), 2);
        }
        EXPECT_EQ(BusyDepth(), 1);
        // Thrown while outer is still alive, so only its destructor, run by the unwinding, can
        // bring the depth back to 0.
        throw std::runtime_error("refused");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(BusyDepth(), 0);
    // Only the outermost cursor is reported: depth 0 to 1 gives true, 1 to 0 gives false, and the
    // inner step to 2 and back gives nothing.
    EXPECT_EQ(rec->busyChanges, (std::vector<bool>{true, false}));
}

TEST(Reports, OtherProgramsBringTheirOwnTexts)
{
    // Different from the default texts in every field, so a caption or suffix fixed in the code
    // would show.
    const CReportTexts player = {"Quorvantix/Player error", "\n\nwarned", "\n\nfatal",
                                 "Quorvantix confirmation"};
    CScopedRecorder rec(player);
    ShowWarning("Problem.");
    EXPECT_EQ(rec->reports.at(0).caption, "Quorvantix/Player error");
    EXPECT_EQ(rec->reports.at(0).text, "Problem.\n\nwarned");
}

} // namespace
