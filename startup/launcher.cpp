// SPDX-License-Identifier: MIT
#include "startup/launcher.h"

#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>

#include "graphics/palette.h"
#include "platform/display_scale.h"
#include "platform/folder.h"
#include "platform/settings.h"
#include "startup/startup_wnd.h"
#include "startup/texts.h"

bool ChooseTitleScale(int& argc, char** argv)
{
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) return false;
    const QSettings settings(kSettingsOrganisation, kSettingsApplication);
    const QString key = QString(kDisplaySection) + '/' + kScaleEntry;
    const auto screen = [&] {
        // A copy: Qt takes the options it knows out of the array it is given,
        // and the real application must see them too.
        std::vector<char*> arguments(argv, argv + argc);
        arguments.push_back(nullptr);
        int count = argc;
        QGuiApplication probe(count, arguments.data());
        const QScreen* primary = QGuiApplication::primaryScreen();
        const QSize available = primary ? primary->availableGeometry().size() : QSize();
        return CScreenArea{available.width(), available.height()};
    };
    const int factor = ChooseScale(
        settings.contains(key) ? std::optional(settings.value(key).toString().toStdString()) : std::nullopt,
        screen, CStartUpWnd::kWidth, CStartUpWnd::kHeight);
    qputenv("QT_SCALE_FACTOR", QByteArray::number(factor));
    return true;
}

QString EditorProgramPath()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(kEditorProgramName);
}

bool StartEditor(const QString& program, const std::vector<std::string>& arguments)
{
    // QProcess would make text of the arguments: started with their bytes.
    // The editor outlives the launcher, which never waits for it.
    return StartProgram(QFile::encodeName(program).toStdString(), arguments);
}

std::string RawArgument(const QString& argument, int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] && QFile::decodeName(argv[i]) == argument) return argv[i];
    return QFile::encodeName(argument).toStdString();
}

QString LoadingErrorText(const QString& editorProgram)
{
    return QString(kLoadingErrorText) + '\n' + kLookedInText + QFileInfo(editorProgram).absolutePath();
}

int RunLauncher(QApplication& app, const QString& editorProgram, const std::vector<std::string>& project)
{
    // Read and checked as the editor does; the pictures carry their own colours.
    const CGlobalPalette palette = CreateGlobalPalette();
    (void)palette;

    // The window, and with it the marker, exists before the editor starts, so
    // the editor's first look finds it; it is shown (and its four seconds
    // begin) only once the editor is on its way, so that a failed start shows
    // nothing but its box.
    CStartUpWnd window;
    // After "--" a project whose name begins with a dash is still a project.
    std::vector<std::string> arguments;
    if (!project.empty()) arguments.push_back("--");
    arguments.insert(arguments.end(), project.begin(), project.end());
    if (!StartEditor(editorProgram, arguments)) {
        window.Abandon();
        QMessageBox box(QMessageBox::Warning, kLoadingErrorCaption, LoadingErrorText(editorProgram),
                        QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 1;
    }
    window.show();
    return app.exec();
}
