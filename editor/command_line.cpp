// SPDX-License-Identifier: MIT
#include "editor/command_line.h"

#include <cstdio>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include "editor/texts.h"

#ifndef TAMBORILLO_VERSION
#define TAMBORILLO_VERSION "unknown"
#endif

namespace {

struct CParser {
    QCommandLineParser parser;
    // Our own --help: Qt's also brings --help-all, whose answer only Qt's
    // exiting showHelp can give.
    QCommandLineOption help{{"h", "help"}, "Displays help on commandline options."};
    QCommandLineOption version{{"v", "version"}, "Displays version information."};

    CParser()
    {
        // -platform stays one word, never -p -l -a ...
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(kEditorCommandLineDescription);
        parser.addOption(help);
        parser.addOption(version);
        parser.addPositionalArgument("project", kEditorProjectArgumentHelp, "[project]");
    }
};

QString ProgramName(const QStringList& arguments)
{
    return QFileInfo(arguments.value(0, "Tamborillo.dat")).fileName();
}

} // namespace

std::optional<int> AnswerEditorInformation(int argc, char** argv)
{
    // Qt's options are still among these, unknown to us: only the two answers
    // are looked for here.
    std::vector<char*> copy(argv, argv + argc);
    copy.push_back(nullptr);
    int count = argc;
    const QCoreApplication core(count, copy.data()); // the help text needs one; no display
    CParser line;
    (void)line.parser.parse(QCoreApplication::arguments());
    if (line.parser.isSet(line.help)) {
        std::fputs(line.parser.helpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (line.parser.isSet(line.version)) {
        std::printf("%s %s\n", ProgramName(QCoreApplication::arguments()).toLocal8Bit().constData(),
                    TAMBORILLO_VERSION);
        return 0;
    }
    return std::nullopt;
}

std::variant<QStringList, int> EditorArguments(const QStringList& arguments)
{
    CParser line;
    const QString program = ProgramName(arguments);
    QString refusal;
    if (!line.parser.parse(arguments))
        refusal = line.parser.errorText();
    else if (line.parser.positionalArguments().size() > 1)
        refusal = kEditorTooManyProjectsText;
    if (refusal.isEmpty()) return line.parser.positionalArguments();
    std::fprintf(stderr, "%s: %s (see --help)\n", program.toLocal8Bit().constData(),
                 refusal.toLocal8Bit().constData());
    return 2;
}
