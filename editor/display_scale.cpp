// SPDX-License-Identifier: MIT
#include "editor/display_scale.h"

#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QtGlobal>

#include "editor/main_wnd.h"
#include "platform/display_scale.h"
#include "platform/settings.h"
#include "platform/x11_screen.h"

namespace {

bool scaleChosenHere = false;

// The X display the application will open, when Qt will surely take X11 and
// measure it as X11AvailableArea does; nothing when anything else may decide
// (another platform, a Wayland session, the user's own scaling variables),
// and then the probe asks Qt itself.
std::optional<std::string> PlainX11Display(int argc, char** argv)
{
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (!platform.isEmpty() && platform != "xcb") return std::nullopt;
    if (platform.isEmpty() &&
        (qEnvironmentVariableIsSet("WAYLAND_DISPLAY") || qgetenv("XDG_SESSION_TYPE") == "wayland"))
        return std::nullopt;
    for (const char* variable : {"QT_SCREEN_SCALE_FACTORS", "QT_ENABLE_HIGHDPI_SCALING",
                                 "QT_USE_PHYSICAL_DPI", "QT_FONT_DPI", "QT_SCALE_FACTOR_ROUNDING_POLICY"})
        if (qEnvironmentVariableIsSet(variable)) return std::nullopt;
    std::string display = qgetenv("DISPLAY").toStdString();
    for (int i = 1; i < argc; ++i) {
        const std::string_view argument = argv[i];
        if (argument == "-platform" || argument == "--platform") return std::nullopt;
        if ((argument == "-display" || argument == "--display") && i + 1 < argc) display = argv[++i];
    }
    if (display.empty()) return std::nullopt;
    return display;
}

} // namespace

std::optional<int> ChooseDisplayScale(int& argc, char** argv, const CSettingsStore& settings)
{
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) return std::nullopt;
    const auto screen = [&] {
        // On X11 the server answers in a millisecond; a probe application
        // costs tens of them on every start.
        if (const auto display = PlainX11Display(argc, argv))
            if (const auto area = X11AvailableArea(display->c_str())) return *area;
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
