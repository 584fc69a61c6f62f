// SPDX-License-Identifier: MIT
// Files dropped on the editor, and names that are not text: a project file
// dropped anywhere but on a slot opens (through Open's question when there
// are unsaved edits); recordings and projects whose names are bytes of no
// encoding are opened by those bytes.
#include <filesystem>
#include <string>
#include <vector>

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QMessageBox>
#include <QMimeData>

#include "app/project_commands.h"
#include "app/sample_commands.h"
#include "app/texts.h"
#include "editor/file_names.h"
#include "editor/pattern_wnd.h"
#include "editor/source_wnd.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/model_fixture.h"

namespace {

namespace fs = std::filesystem;

// A name no encoding reads as text.
const std::string kBadName = "bad-\xff\xfe-name";

QUrl UrlOf(const std::string& path)
{
    // As a file manager sends it: every byte that is not plain, percent-encoded.
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"));
}

class DroppedFilesTest : public EditorTest {
protected:
    // A saved project of three patterns with a recording in slot 0.
    std::string SavedProject(const std::string& base)
    {
        CProject p;
        p.slots.ImportWav(0, dir.Write(base + ".wav", WavBytes(CountingFrames(1200))));
        p.patterns.InsertNew();
        p.patterns.InsertNew();
        const std::string file = dir / (base + ".Tamborillo");
        EXPECT_TRUE(SaveProjectFile(p, file));
        return file;
    }
    // Drops cannot be sent through the top-level window offscreen: to the
    // window itself, as Qt's drag and drop would deliver them. Returns whether
    // the window took the drag.
    bool Drop(QWidget* target, QPoint at, const std::vector<std::string>& files)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const std::string& f : files)
            urls.push_back(UrlOf(f));
        data.setUrls(urls);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) return false;
        QDropEvent drop(QPointF(at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QCoreApplication::processEvents(); // what the drop does comes after it
        return true;
    }
};

TEST_F(DroppedFilesTest, AProjectDroppedAnywhereButOnASlotOpensThroughOpensQuestion)
{
    const std::string song = SavedProject("song");
    struct Case {
        const char* name;
        bool edits;
        QMessageBox::StandardButton answer; // to Open's question, when asked
        bool onSlots;                       // on the slots' window, beside the slots
        bool opens;
    };
    const Case cases[] = {
        {"no edits: at once", false, QMessageBox::NoButton, false, true},
        {"beside the slots", false, QMessageBox::NoButton, true, true},
        {"edits, asked, yes", true, QMessageBox::Yes, false, true},
        {"edits, asked, no", true, QMessageBox::No, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StartApp();
        if (c.edits) MakeAnEdit();
        std::vector<std::string> texts;
        CModalScript script;
        if (c.edits)
            script.Then([&](QWidget* modal) {
                texts.push_back(qobject_cast<QMessageBox*>(modal)->text().toStdString());
                ClickBoxButton(modal, c.answer);
            });
        QWidget* target = c.onSlots ? static_cast<QWidget*>(Main().sourceWnd) : &Main();
        const QPoint at = c.onSlots ? QPoint(305, 40) : QPoint(300, 260); // between slots; on the patterns
        ASSERT_TRUE(Drop(target, at, {song}));
        QTest::qWait(20);
        EXPECT_EQ(texts, c.edits ? std::vector<std::string>{std::string(kOpenQuestionText)}
                                 : std::vector<std::string>{});
        EXPECT_EQ(app->Project().patterns.Count(), c.opens ? 3 : 2);
        EXPECT_EQ(app->Files().File(), c.opens ? song : "");
        app.reset();
    }
}

TEST_F(DroppedFilesTest, OnlyProjectFilesAreTakenOutsideTheSlotsAndOnASlotAProjectIsNoRecording)
{
    const std::string song = SavedProject("song");
    StartApp();
    EXPECT_FALSE(Drop(&Main(), {300, 260}, {dir / "song.wav"})) << "a recording is for the slots";

    std::vector<std::string> texts;
    CModalScript script;
    script.Then([&](QWidget* modal) {
        texts.push_back(qobject_cast<QMessageBox*>(modal)->text().toStdString());
        ClickBoxButton(modal, QMessageBox::Ok);
    });
    ASSERT_TRUE(Drop(Main().sourceWnd, {150, 35}, {song})); // on slot 0
    ASSERT_TRUE(QTest::qWaitFor([&] { return texts.size() == 1; }));
    EXPECT_EQ(app->Project().patterns.Count(), 1) << "not opened";
    EXPECT_EQ(app->Project().slots.Sample(0), nullptr) << "and no recording";

    // A window that takes no drops passes it to the frame.
    ASSERT_TRUE(Drop(Main().patternWnd, {50, 50}, {song}));
    QTest::qWait(20);
    EXPECT_EQ(app->Project().patterns.Count(), 3);
}

TEST_F(DroppedFilesTest, NamesThatAreNoTextAreOpenedByTheirBytes)
{
    const std::string project = SavedProject(kBadName);
    const std::string wav = dir / (kBadName + ".wav");
    ASSERT_TRUE(fs::exists(project));
    EXPECT_EQ(LocalFileOf(UrlOf(project)), project);

    // A recording dropped on a slot.
    StartApp();
    CModalScript script;
    ASSERT_TRUE(Drop(Main().sourceWnd, {150, 35}, {wav}));
    ASSERT_NE(app->Project().slots.Sample(0), nullptr);
    EXPECT_EQ(app->Project().slots.Sample(0)->dataPath, wav);

    // The project dropped (no edits asked about: discarded below first).
    ClearProject(app->Project());
    ASSERT_TRUE(Drop(&Main(), {300, 260}, {project}));
    QTest::qWait(20);
    EXPECT_EQ(app->Project().patterns.Count(), 3);
    EXPECT_EQ(app->Files().File(), project);
    app.reset();

    // The project on the command line: the argument as the system gave it.
    std::string raw = project;
    char program[] = "Tamborillo.dat";
    char* given[] = {program, raw.data(), nullptr};
    const QString parsed = QFile::decodeName(QByteArray::fromStdString(project));
    EXPECT_NE(QFile::encodeName(parsed).toStdString(), project) << "a QString cannot hold it";
    EXPECT_EQ(RawArgument(parsed, 2, given), project);
    MakeApp();
    CModalScript none;
    app->StartWithFiles({project});
    ASSERT_TRUE(QTest::qWaitFor([&] { return app->StartUpFinished(); }));
    EXPECT_EQ(app->Project().patterns.Count(), 3);
    ASSERT_NE(app->Project().slots.Sample(0), nullptr);
    EXPECT_EQ(app->Project().slots.Sample(0)->dataPath, wav);
}

} // namespace
