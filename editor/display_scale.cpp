// SPDX-License-Identifier: MIT
#include "editor/display_scale.h"

#include <vector>

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QtGlobal>

#include "editor/main_wnd.h"
#include "platform/display_scale.h"
#include "platform/settings.h"

namespace {

bool scaleChosenHere = false;

} // namespace

std::optional<int> ChooseDisplayScale(int& argc, char** argv, const CSettingsStore& settings)
{
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) return std::nullopt;
    const auto screen = [&] {
        // Measured at Qt's factor 1; the platform's own ratio (a desktop set to
        // 200 %) then multiplies the factor chosen here, as it does the window.
        // The probe reads a copy of the arguments: Qt takes the options it
        // knows (-platform, -display) out of the array it is given, and the
        // real application must see them too.
        std::vector<char*> arguments(argv, argv + argc);
        arguments.push_back(nullptr);
        int count = argc;
        QGuiApplication probe(count, arguments.data());
        const QScreen* primary = QGuiApplication::primaryScreen();
        const QSize available = primary ? primary->availableGeometry().size() : QSize();
        return CScreenArea{available.width(), available.height()};
    };
    const int factor = ChooseScale(settings.Read(kDisplaySection, kScaleEntry), screen,
                                   CMainWnd::kClientWidth, CMainWnd::kClientHeight);
    qputenv("QT_SCALE_FACTOR", QByteArray::number(factor));
    scaleChosenHere = true;
    return factor;
}

void ForgetDisplayScale()
{
    if (scaleChosenHere) qunsetenv("QT_SCALE_FACTOR");
    scaleChosenHere = false;
}
