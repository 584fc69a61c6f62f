// SPDX-License-Identifier: MIT
#include "startup/launcher.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QProcess>

#include "graphics/palette.h"
#include "platform/texts.h"
#include "startup/startup_wnd.h"

QString EditorProgramPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(kEditorProgramName);
}

bool StartEditor(const QString& program, const QStringList& arguments)
{
    return QProcess::startDetached(program, arguments, QDir::currentPath());
}

int RunLauncher(QApplication& app, const QString& editorProgram, const QStringList& arguments)
{
    // Read and checked as the editor does; the pictures carry their own colours.
    const CGlobalPalette palette = CreateGlobalPalette();
    (void)palette;

    // The window, and with it the marker, exists before the editor starts, so
    // the editor's first look finds it; it is shown only once the editor is on
    // its way, so that a failed start shows nothing but its box.
    CStartUpWnd window;
    if (!StartEditor(editorProgram, arguments)) {
        window.Abandon();
        QMessageBox box(QMessageBox::Warning, kLoadingErrorCaption, kLoadingErrorText, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
    window.show();
    return app.exec();
}
