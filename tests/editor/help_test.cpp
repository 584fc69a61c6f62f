// SPDX-License-Identifier: MIT
// The help: its pages are inside the program and link only to each other, and
// the help window opens at the contents and goes with the main window.
#include <set>
#include <string>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTextBrowser>

#include "editor/help_wnd.h"
#include "tests/editor/editor_fixture.h"

namespace {

// Gives a null string when the page cannot be opened, so a missing page shows up as a failed check
// for its title or place, not as a crash.
QString ReadPage(const QString& name)
{
    QFile file(":/help/" + name);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(HelpPages, LinkOnlyToPagesAndPlacesThatExist)
{
    const QStringList pages = QDir(":/help").entryList({"*.html"}, QDir::Files);
    ASSERT_TRUE(pages.contains("index.html"));
    ASSERT_TRUE(pages.contains("preferences.html"));
    // Group 1 is the page before the #, group 3 the place after it. For example,
    // href="patterns.html#bars" gives "patterns.html" and "bars", while href="#bars" leaves group
    // 1 empty and href="patterns.html" leaves group 3 empty.
    const QRegularExpression link(R"(href="([^"#]*)(#([^"]*))?")");
    std::set<QString> linkedFromContents;
    for (const QString& page : pages) {
        SCOPED_TRACE(page.toStdString());
        const QString html = ReadPage(page);
        EXPECT_TRUE(html.contains("<title>")) << "every page has a title";
        for (auto it = link.globalMatch(html); it.hasNext();) {
            const auto m = it.next();
            // A link with only a place points into the page that holds it.
            const QString target = m.captured(1).isEmpty() ? page : m.captured(1);
            SCOPED_TRACE(m.captured(0).toStdString());
            ASSERT_TRUE(pages.contains(target)) << "a link to a page that is not there";
            if (!m.captured(3).isEmpty()) {
                EXPECT_TRUE(ReadPage(target).contains("id=\"" + m.captured(3) + "\""))
                    << "a link to a place that is not there";
            }
            // The contents may link to itself; that entry does no harm, since the loop below skips
            // index.html.
            if (page == "index.html") linkedFromContents.insert(target);
        }
    }
    for (const QString& page : pages) {
        if (page != "index.html") {
            EXPECT_TRUE(linkedFromContents.count(page))
                << page.toStdString() << " is missing from the contents";
        }
    }
}

using HelpWndTest = EditorTest;

TEST_F(HelpWndTest, OpensAtTheContentsAndGoesWithTheMainWindow)
{
    StartApp();
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(580, 20)); // HELP
    CHelpWnd* help = Main().HelpWindow();
    ASSERT_NE(help, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(help));
    EXPECT_EQ(help->Page().toStdString(), "index.html");
    EXPECT_FALSE(help->Browser()->toPlainText().isEmpty());
    EXPECT_FALSE(help->testAttribute(Qt::WA_QuitOnClose)) << "the help never keeps the editor running";

    // A link followed, then HELP again: back at the contents, in the same window.
    help->Browser()->setSource(QUrl("qrc:/help/patterns.html"));
    QTest::mouseClick(Window(), Qt::LeftButton, Qt::NoModifier, QPoint(580, 20));
    EXPECT_EQ(Main().HelpWindow(), help);
    EXPECT_EQ(help->Page().toStdString(), "index.html");

    // The close waits in a zero timer because the event loop must already run when the last window
    // goes: only then can closing it end exec(). The help is still open at this point, so if it
    // counted as a window that keeps the application alive, exec() would not return.
    bool quit = false;
    QObject::connect(app.get(), &QCoreApplication::aboutToQuit, [&] { quit = true; });
    QTimer::singleShot(0, &Main(), [&] { Main().close(); });
    app->exec();
    EXPECT_TRUE(quit);
    EXPECT_FALSE(help->isVisible());
}

} // namespace
