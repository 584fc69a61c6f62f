// SPDX-License-Identifier: MIT
#include "startup/command_line.h"

#include <cstdio>
#include <vector>

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include "startup/texts.h"

#ifndef TAMBORILLO_VERSION
#define TAMBORILLO_VERSION "unknown"
#endif

namespace {

// Both entry points parse with this one set of options, so they agree on what is known.
// AnswerLauncherInformation ignores parse errors, since Qt's own options are still among its
// arguments; LauncherArguments turns an error or a second project into status 2.
struct CParser {
    QCommandLineParser parser;
    // Not Qt's help option: it brings --help-all, which only Qt's exiting
    // showHelp answers.
    QCommandLineOption help{{"h", "help"}, "Displays help on commandline options."};
    QCommandLineOption version{{"v", "version"}, "Displays version information."};

    CParser()
    {
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(kLauncherCommandLineDescription);
        parser.addOption(help);
        parser.addOption(version);
        parser.addPositionalArgument("project", kLauncherProjectArgumentHelp, "[project]");
    }
};

QString ProgramName(const QStringList& arguments)
{
    return QFileInfo(arguments.value(0, "tamborillo")).fileName();
}

} // namespace

std::optional<int> AnswerLauncherInformation(int argc, char** argv)
{
    // Qt may take options out of the array it is given, so it gets a copy and main's argv stays
    // whole for the QApplication made later.
    std::vector<char*> copy(argv, argv + argc);
    copy.push_back(nullptr);
    int count = argc;
    // Holds count by reference, so count must outlive it. It is gone on return, before main makes
    // its own application object.
    const QCoreApplication core(count, copy.data());
    CParser line;
    (void)line.parser.parse(QCoreApplication::arguments()); // Qt's options are still here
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

std::variant<QStringList, int> LauncherArguments(const QStringList& arguments)
{
    CParser line;
    QString refusal;
    if (!line.parser.parse(arguments))
        refusal = line.parser.errorText();
    else if (line.parser.positionalArguments().size() > 1)
        refusal = kLauncherTooManyProjectsText;
    // An empty refusal means accepted, and the list then has no entry or one.
    if (refusal.isEmpty()) return line.parser.positionalArguments();
    std::fprintf(stderr, "%s: %s (see --help)\n", ProgramName(arguments).toLocal8Bit().constData(),
                 refusal.toLocal8Bit().constData());
    return 2;
}
