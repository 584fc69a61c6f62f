// SPDX-License-Identifier: MIT
// The editor's recovery copy: written a few seconds after an edit, removed
// when nothing is unsaved, and after a killed editor offered at the next
// start, restoring the bytes a save would have written.
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QMessageBox>

#include "app/project_commands.h"
#include "app/recovery.h"
#include "app/sample_commands.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/model_fixture.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The child editor's folder, given by the test that starts it.
constexpr const char* kChildVariable = "TAMBORILLO_RECOVERY_CHILD";

class RecoveryCopyTest : public EditorTest {
protected:
    std::string StateFolder() const { return dir / "state"; }
    std::string CopyFolder() const { return StateFolder() + "/tamborillo/recovery"; }
    // A folder that is not there yet gives an empty list, since directory_iterator would throw on
    // it. Other files in the folder, such as a lock, are not counted, so a test that wants nothing
    // left at all has to look at the folder itself.
    std::vector<std::string> CopiesThere() const
    {
        std::vector<std::string> copies;
        if (fs::exists(CopyFolder()))
            for (const auto& entry : fs::directory_iterator(CopyFolder()))
                if (entry.path().extension() == ".Tamborillo") copies.push_back(entry.path());
        return copies;
    }

    // A recording in slot 0 and a pattern inserted: two edit steps.
    void Edit()
    {
        const std::string wav = dir.Write("loop.wav", WavBytes(CountingFrames(3600)));
        app->Show(ImportSample(app->Project(), 0, wav));
        MakeAnEdit();
    }
    // False means that three recovery intervals passed without a copy. A path that is no longer
    // empty is the sign that the copy has been written.
    bool CopyWritten()
    {
        return QTest::qWaitFor([&] { return !app->Files().RecoveryCopyPath().empty(); },
                               3 * CProjectFiles::kRecoveryIntervalMs);
    }

    // The real editor in a process of its own (this program, running the
    // child below): it edits, waits for its copy, saves the same state to
    // expected.Tamborillo for comparison, says so and runs on until killed.
    void KillAnEditorAfterItsCopy()
    {
        // The child writes this file last, after its copy and expected.Tamborillo, so once it
        // exists both of those can be read.
        const std::string ready = dir / "ready";
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            setenv(kChildVariable, dir.path.c_str(), 1);
            // Both output streams go to a file because the child's messages are wanted only if it
            // never gets ready; they are then quoted in the failure below.
            const int log = open((dir / "child.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            dup2(log, STDOUT_FILENO);
            dup2(log, STDERR_FILENO);
            execl("/proc/self/exe", "editor_tests", "--gtest_filter=RecoveryChild.*",
                  static_cast<char*>(nullptr));
            // Reached only when execl fails. _exit skips the exit handlers and destructors
            // inherited from the parent, which would otherwise run a second time in the forked
            // process.
            _exit(127);
        }
        // Longer than the 20 seconds the child allows its own copy, so a child that gets none
        // normally fails and ends first, and is reported as ended.
        const auto deadline = std::chrono::steady_clock::now() + 60s;
        while (!fs::exists(ready) && std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            // With WNOHANG the call gives 0 while the child runs and its pid once it has ended.
            // FAIL leaves the function here, so the kill below is never sent to a pid already
            // reaped.
            if (waitpid(pid, &status, WNOHANG) == pid) FAIL() << "the child editor ended by itself";
            usleep(20000);
        }
        if (!fs::exists(ready)) {
            const std::vector<std::uint8_t> log = ReadBytes(dir / "child.log");
            // Not FAIL: the function must go on to kill and reap the child even when it never got
            // ready.
            ADD_FAILURE() << "the child editor never wrote its copy:\n"
                          << std::string(log.begin(), log.end());
        }
        // SIGKILL cannot be caught, so the child runs no clean-up and its copy stays behind. The
        // waitpid after it returns when the process is gone, and with it the file locks it held,
        // before a test looks for left copies.
        kill(pid, SIGKILL);
        int status = 0;
        waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFSIGNALED(status));
    }
};

TEST_F(RecoveryCopyTest, AfterAKillTheNextStartRestoresTheBytesASaveWouldHaveWritten)
{
    // An ASSERT or FAIL inside the helper returns from the helper alone; this wrapper ends the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(KillAnEditorAfterItsCopy());
    ASSERT_EQ(FindLeftCopies(CopyFolder()).size(), 1u);

    MakeApp();
    std::vector<std::string> texts;
    CModalScript script;
    // Queued before StartApp because the question comes up during the start. The text is copied
    // out first, as the click closes the box.
    script.Then([&](QWidget* modal) {
        texts.push_back(qobject_cast<QMessageBox*>(modal)->text().toStdString());
        ClickBoxButton(modal, QMessageBox::Yes);
    });
    StartApp();
    ASSERT_EQ(texts.size(), 1u);
    const std::string asked = "Tamborillo did not close normally. Restore the unsaved work from ";
    EXPECT_EQ(texts[0].rfind(asked, 0), 0u) << texts[0];
    EXPECT_EQ(texts[0].back(), '?');
    // The opening words and the question mark alone would make exactly asked.size() + 1
    // characters, so anything longer has something between them.
    EXPECT_GT(texts[0].size(), asked.size() + 1) << "a time";

    EXPECT_EQ(ProjectFileBytes(app->Project()), ReadBytes(dir / "expected.Tamborillo"));
    EXPECT_NE(app->Project().slots.Sample(0), nullptr);
    EXPECT_TRUE(Main().isWindowModified()) << "restored work is unsaved";
    EXPECT_EQ(CopiesThere().size(), 1u) << "kept until saved or discarded";
    EXPECT_TRUE(FindLeftCopies(CopyFolder()).empty()) << "taken over: no other editor offers it";

    const std::string saved = dir / "saved.Tamborillo";
    // The saved bytes are read from the path given here, so the comparison holds only if Ctrl+S
    // asked for a file name and used this answer.
    app->Services().SetFileDialog(
        [&](const CFileDialogRequest&) { return std::optional<std::string>(saved); });
    Main().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Main()));
    QTest::keyClick(Window(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadBytes(saved), ReadBytes(dir / "expected.Tamborillo"));
    EXPECT_TRUE(CopiesThere().empty()) << "saved: the copy goes";
}

TEST_F(RecoveryCopyTest, NoDiscardsTheLeftCopy)
{
    ASSERT_NO_FATAL_FAILURE(KillAnEditorAfterItsCopy());
    MakeApp();
    CModalScript script;
    script.Then([](QWidget* modal) { ClickBoxButton(modal, QMessageBox::No); });
    StartApp();
    EXPECT_EQ(app->Project().slots.Sample(0), nullptr);
    EXPECT_FALSE(Main().isWindowModified());
    EXPECT_TRUE(CopiesThere().empty());
    // The first editor has to be gone before the second starts, so that the second finds just what
    // the first left on disk.
    app.reset();
    MakeApp();
    CModalScript none;
    StartApp(); // nothing offered again
}

TEST_F(RecoveryCopyTest, TheCopyFollowsTheUnsavedEditsAndGoesWithACleanEnd)
{
    StartApp();
    CModalScript script;
    Edit();
    ASSERT_TRUE(CopyWritten());
    EXPECT_EQ(ReadBytes(app->Files().RecoveryCopyPath()), ProjectFileBytes(app->Project()));

    // Undone back to the saved (here: the new) state: nothing to recover.
    app->OnEditUndo();
    // Edit made two steps, so it takes two undos to reach the unmodified state. The copy must be
    // gone as soon as the second returns; nothing is waited for.
    app->OnEditUndo();
    EXPECT_FALSE(Main().isWindowModified());
    EXPECT_TRUE(CopiesThere().empty());

    Edit();
    ASSERT_TRUE(CopyWritten());
    // From here on a file dialog is answered as cancelled, so no copy below can disappear because
    // of a save to a chosen file.
    app->Services().SetFileDialog([&](const CFileDialogRequest&) { return std::optional<std::string>(); });
    script.Then([](QWidget* modal) { ClickBoxButton(modal, QMessageBox::Yes); });
    app->OnFileNew(); // asked, and given up
    EXPECT_TRUE(CopiesThere().empty());

    Edit();
    ASSERT_TRUE(CopyWritten());
    script.Then([](QWidget* modal) { ClickBoxButton(modal, QMessageBox::Discard); });
    Main().close();
    EXPECT_FALSE(Main().isVisible());
    app.reset();
    EXPECT_TRUE(CopiesThere().empty()) << "a clean end";
    // CopiesThere passes over files with other extensions; this check catches those too.
    EXPECT_TRUE(fs::is_empty(CopyFolder())) << "no lock left either";
}

// The child editor of the kill tests; skipped unless one of them started it.
class RecoveryChild : public EditorTest {};

TEST_F(RecoveryChild, EditsWaitsForItsCopyAndRunsUntilKilled)
{
    const char* folder = std::getenv(kChildVariable);
    if (!folder) GTEST_SKIP() << "run by the recovery tests only";
    const fs::path parent = folder;
    // Set before StartApp, so that the child keeps its copy under the parent test's folder and not
    // under the folder of its own fixture.
    qputenv("XDG_STATE_HOME", QByteArray::fromStdString((parent / "state").string()));
    StartApp();
    const std::string wav = (parent / "loop.wav").string();
    WriteBytes(wav, WavBytes(CountingFrames(3600)));
    app->Show(ImportSample(app->Project(), 0, wav));
    MakeAnEdit();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !app->Files().RecoveryCopyPath().empty(); }, 20000));
    // Written straight to a file and not through the editor's save command, so the work stays
    // unsaved and the copy stays in place. If it fails, the ready file is never written.
    ASSERT_TRUE(SaveProjectFile(app->Project(), (parent / "expected.Tamborillo").string()));
    WriteBytes((parent / "ready").string(), {1});
    // Returning would let the fixture close the editor in an orderly way, which removes the copy.
    // The waits keep the event loop turning until the kill.
    for (;;)
        QTest::qWait(1000);
}

} // namespace
