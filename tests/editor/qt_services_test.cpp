// SPDX-License-Identifier: MIT
// The Qt side of the reports: the boxes, their owner, the busy cursor, the drag
// that a box cancels, the sound that plays on while one is open, and the file
// dialog.
#include <functional>
#include <string>

#include <QFileDialog>
#include <QLabel>

#include "app/pattern_commands.h"
#include "editor/pattern_wnd.h"
#include "editor/preferences_dialog.h"
#include "platform/texts.h"
#include "tests/editor/editor_fixture.h"
#include "tests/support/engine_fixture.h"

namespace {

using QtServicesTest = EditorTest;

// Runs each kind of box through one scripted handler. The handler inspects the box while the call
// that opened it is still blocked, then closes it with Escape so that the call can return.
TEST_F(QtServicesTest, BoxesShowTheirCaptionIconButtonsAndPlainText)
{
    StartApp();
    // The tag, the ampersand and the line break would each look different if the box took the text
    // as rich text, so they must come through unchanged.
    const std::string text = "A <b>bold</b> & plain\ntext";
    struct Case {
        const char* name;
        std::function<bool()> call;
        const char* caption;
        QMessageBox::Icon icon;
        std::string shown;
        QMessageBox::StandardButtons buttons;
    };
    // The comma expression gives the warning, which has no answer of its own, a fixed true so that
    // both calls fit the same bool signature. The suffix is expected on the warning alone.
    const Case cases[] = {
        {"warning", [&] { return ShowWarning(text.c_str()), true; }, "Tamborillo error", QMessageBox::Warning,
         text + kEditorWarningSuffix, QMessageBox::Ok},
        {"confirmation", [&] { return AskConfirmation(text.c_str()); }, "Tamborillo confirmation",
         QMessageBox::Question, text, QMessageBox::Yes | QMessageBox::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModalScript script;
        script.Then([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            // A failed ASSERT returns from this lambda and not from the test, so it stops the cast
            // result from being used as null below.
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->windowTitle().toStdString(), c.caption);
            EXPECT_EQ(box->icon(), c.icon);
            EXPECT_EQ(box->text().toStdString(), c.shown);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->standardButtons(), c.buttons);
            EXPECT_EQ(box->parentWidget(), &Main());
            PressKey(modal, Qt::Key_Escape);
        });
        const bool answer = c.call();
        // The warning's true is made up by the table, so the answer is checked just for the box
        // that asks a question.
        if (c.buttons != QMessageBox::Ok) {
            EXPECT_FALSE(answer) << "Escape never answers yes";
        }
    }
}

// Closes the same question in five ways. Return counts as a yes because Yes is the default button;
// Escape and the close box must both come back as false.
TEST_F(QtServicesTest, OnlyAnExplicitYesConfirms)
{
    StartApp();
    struct Case {
        const char* name;
        std::function<void(QWidget*)> answer;
        bool expected;
    };
    const Case cases[] = {
        {"yes", [](QWidget* m) { ClickBoxButton(m, QMessageBox::Yes); }, true},
        {"no", [](QWidget* m) { ClickBoxButton(m, QMessageBox::No); }, false},
        {"escape", [](QWidget* m) { PressKey(m, Qt::Key_Escape); }, false},
        {"close box", [](QWidget* m) { m->close(); }, false},
        {"return on the default", [](QWidget* m) { PressKey(m, Qt::Key_Return); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CModalScript script;
        script.Then(c.answer);
        EXPECT_EQ(AskConfirmation("Sure?"), c.expected);
    }
}

// Follows the box's parent through the life of the main window: absent, shown, minimised and
// closed. A box gets the window as its parent only in the shown state.
TEST_F(QtServicesTest, ABoxIsOwnedByTheMainWindowOnlyWhileItIsShown)
{
    MakeApp();
    const auto ownerOfAWarning = [&] {
        // This is a marker that is never dereferenced. A null result then proves that the handler
        // ran and found no parent, since a handler that never ran would leave the marker in place.
        QWidget* owner = reinterpret_cast<QWidget*>(1);
        CModalScript script;
        script.Then([&](QWidget* modal) {
            owner = modal->parentWidget();
            ClickBoxButton(modal, QMessageBox::Ok);
        });
        ShowWarning("x");
        return owner;
    };
    EXPECT_EQ(ownerOfAWarning(), nullptr) << "before the main window exists";
    StartApp();
    EXPECT_EQ(ownerOfAWarning(), &Main());
    Main().showMinimized();
    EXPECT_EQ(ownerOfAWarning(), nullptr) << "while minimised";
    // The window is restored before it is closed, so the last check sees the closed state and not
    // a leftover of the minimised one.
    Main().showNormal();
    Main().close();
    EXPECT_EQ(ownerOfAWarning(), nullptr) << "after it has closed";
}

// Walks the override cursor through two nested busy periods with a box inside the inner one. The
// arrow must last as long as the box, and the wait cursor must return after the box and again
// after the inner period.
TEST_F(QtServicesTest, TheBusyCursorNestsAndABoxShowsTheArrow)
{
    StartApp();
    // Qt returns null when no override is set. That becomes -1, which no cursor shape uses, as the
    // arrow is 0.
    const auto shape = [] {
        const QCursor* c = QGuiApplication::overrideCursor();
        return c ? int(c->shape()) : -1;
    };
    EXPECT_EQ(shape(), -1);
    {
        CBusyCursor outer;
        EXPECT_EQ(shape(), Qt::WaitCursor);
        {
            CBusyCursor inner;
            CModalScript script;
            // Starts at -2 so that a handler that never ran cannot be mistaken for a missing
            // override, which is -1.
            int during = -2;
            script.Then([&](QWidget* modal) {
                during = shape();
                ClickBoxButton(modal, QMessageBox::Ok);
            });
            ShowWarning("while busy");
            EXPECT_EQ(during, Qt::ArrowCursor);
            EXPECT_EQ(shape(), Qt::WaitCursor);
        }
        EXPECT_EQ(shape(), Qt::WaitCursor) << "the outer period goes on";
    }
    EXPECT_EQ(shape(), -1);

    try {
        CBusyCursor busy;
        throw std::runtime_error("unwinding");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(shape(), -1) << "an exception ends the busy period too";
}

TEST_F(QtServicesTest, ABoxCancelsTheDragAndTheMouseGrabFirst)
{
    StartApp();
    int cancels = 0;
    // The hook counts and releases nothing, so the null mouse grabber seen inside the box must
    // come from the code that opens the box.
    app->Services().SetDragCancel([&] { ++cancels; });
    // A window that holds the mouse, as a drag does, and forgets to let go.
    Main().patternWnd->grabMouse();
    ASSERT_EQ(QWidget::mouseGrabber(), Main().patternWnd);

    CModalScript script;
    bool clicked = false;
    script.Then([&](QWidget* modal) {
        EXPECT_EQ(cancels, 1);
        EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
        // A real click on the box reaches it.
        QObject::connect(qobject_cast<QMessageBox*>(modal), &QMessageBox::buttonClicked,
                         [&] { clicked = true; });
        ClickBoxButton(modal, QMessageBox::Yes);
    });
    EXPECT_TRUE(AskConfirmation("Really?"));
    EXPECT_TRUE(clicked);

    // The hook answers in place of a real dialog, yet the count must still go from 1 to 2: the
    // drag is cancelled before the hook's answer matters.
    app->Services().SetFileDialog([&](const CFileDialogRequest&) { return std::nullopt; });
    EXPECT_FALSE(AskFilePath(CFileDialogRequest{}));
    EXPECT_EQ(cancels, 2) << "a file dialog cancels the drag too";
}

// While a box or a dialog is open, the device hands buffers back and each one
// is refilled and queued again: the music goes on.
TEST_F(QtServicesTest, BuffersAreRefilledWhileABoxOrADialogIsOpen)
{
    StartApp();
    struct Case {
        const char* name;
        std::function<void()> open;
        std::function<void(QWidget*)> close;
    };
    const Case cases[] = {
        {"warning box", [] { ShowWarning("x"); }, [](QWidget* m) { ClickBoxButton(m, QMessageBox::Ok); }},
        {"confirmation box", [] { (void)AskConfirmation("x"); },
         [](QWidget* m) { ClickBoxButton(m, QMessageBox::No); }},
        {"preferences dialog", [&] { app->OnPreferences(); },
         [](QWidget* m) { PressKey(m, Qt::Key_Escape); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBeatSource source(100, 50, 7);
        // Set before the source is added, so that the buffers queued from the start have this
        // size.
        device.latencyFrames = 125; // pieces of one beat
        app->Engine().AddSource(50, &source);
        ASSERT_TRUE(app->Engine().IsPlaying());
        // Counted after playback has begun, so the buffers of the start are left out and the
        // difference is the refills alone: three finished buffers must give three more writes.
        const std::size_t before = device.writes.size();
        CModalScript script;
        script.Then([&](QWidget* modal) {
            for (int i = 0; i < 3; ++i) {
                device.FinishHead();
                device.DeliverNotices();
            }
            // The notices run inside the box's own loop.
            EXPECT_TRUE(QTest::qWaitFor([&] { return device.writes.size() == before + 3; }));
            c.close(modal);
        });
        c.open();
        EXPECT_EQ(device.writes.size(), before + 3);
        // The source is local to this pass and the engine was given its address, so playback stops
        // before it goes out of scope. Delivering the notices and running the events then clears
        // what is pending before the next case counts its writes.
        app->Engine().Stop();
        device.DeliverNotices();
        QCoreApplication::processEvents();
    }
}

// Moves the process's working directory to each start folder and asks for the first dialog folder.
// A start in the root gives the home folder instead.
TEST(FirstDialogFolder, IsTheFolderTheEditorStartedFromButNeverTheRoot)
{
    CTempDir dir;
    const struct {
        std::filesystem::path started;
        QString expected;
    } cases[] = {
        {dir.path, QString::fromStdString(dir.path.string())},
        {"/", QDir::homePath()},
    };
    const std::filesystem::path before = std::filesystem::current_path();
    for (const auto& c : cases) {
        std::filesystem::current_path(c.started);
        EXPECT_EQ(FirstDialogFolder(), c.expected) << c.started;
    }
    // The working directory belongs to the whole process, so it is put back for the tests that
    // follow. The EXPECT above does not leave the test, so a mismatch still reaches this line.
    std::filesystem::current_path(before);
}

// Three calls run against three scripted steps in the same order. The first picks a file in
// another folder, the second must open in that folder, and the third names a file whose own folder
// takes precedence over the remembered one.
TEST_F(QtServicesTest, TheFileDialogIsQtsOwnWithTheFilterAndRemembersTheFolder)
{
    StartApp();
    const std::string folder = (dir.path / "songs").string();
    std::filesystem::create_directory(folder);
    // The file has to exist because the dialog is in existing-file mode and would not accept a
    // missing name. One byte is enough, as just the path is used.
    WriteBytes(folder + "/a.Tamborillo", {1});
    CFileDialogRequest open;
    open.defaultExtension = "Tamborillo";
    open.filter = "Tamborillo files (*.Tamborillo)|*.Tamborillo||";
    open.mustExist = true;

    CModalScript script;
    // The steps are queued before the first call because each call blocks until its dialog has
    // been closed.
    script
        .Then([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
            EXPECT_EQ(dialog->nameFilters(), QStringList{"Tamborillo files (*.Tamborillo)"});
            EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
            EXPECT_EQ(dialog->directory().absolutePath(), QDir::currentPath()) << "where the editor started";
            dialog->setDirectory(QString::fromStdString(folder));
            dialog->selectFile(QString::fromStdString(folder + "/a.Tamborillo"));
            static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides it
        })
        .Then([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->directory().absolutePath().toStdString(), folder) << "the last folder";
            EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
            EXPECT_FALSE(dialog->testOption(QFileDialog::DontConfirmOverwrite));
            dialog->reject();
        })
        .Then([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->directory().absolutePath().toStdString(), dir.path.string())
                << "the folder of the file the request names";
            ASSERT_EQ(dialog->selectedFiles().size(), 1);
            EXPECT_EQ(dialog->selectedFiles()[0].toStdString(), dir / "song.Tamborillo");
            // Nothing in this test creates song.Tamborillo, so accepting it raises no overwrite
            // question, which would need a step of its own.
            static_cast<QDialog*>(dialog)->accept();
        });
    EXPECT_EQ(AskFilePath(open), folder + "/a.Tamborillo");
    // The copy keeps the filter and the extension, so the two requests differ just in the fields
    // set below.
    CFileDialogRequest save = open;
    save.save = true;
    save.mustExist = false;
    save.overwritePrompt = true;
    EXPECT_EQ(AskFilePath(save), std::nullopt) << "cancel";
    save.initialPath = dir / "song.Tamborillo"; // Save As of a project that has its file
    EXPECT_EQ(AskFilePath(save), dir / "song.Tamborillo");
}

// The input alternates labels and patterns, split by bars. A label that already shows its pattern
// in brackets is kept as it is; otherwise the pattern is added.
TEST(QtNameFilters, TurnsTheCommandsFiltersIntoQtsForm)
{
    EXPECT_EQ(QtNameFilters("Tamborillo files (*.Tamborillo)|*.Tamborillo||"),
              QStringList{"Tamborillo files (*.Tamborillo)"});
    EXPECT_EQ(QtNameFilters("Sound files (*.wav)|*.wav||"), QStringList{"Sound files (*.wav)"});
    // Semicolons become spaces, so Sounds with *.wav;*.aif turns into Sounds (*.wav *.aif). The
    // outer parentheses keep the macro from splitting its argument at the comma in the list.
    EXPECT_EQ(QtNameFilters("Sounds|*.wav;*.aif|All|*||"), (QStringList{"Sounds (*.wav *.aif)", "All (*)"}));
    EXPECT_EQ(QtNameFilters(""), QStringList{});
}

} // namespace
