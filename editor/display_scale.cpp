// SPDX-License-Identifier: MIT
#include "editor/display_scale.h"

#include <charconv>

#include <QByteArray>
#include <QGuiApplication>
#include <QScreen>
#include <QtGlobal>

#include "editor/main_wnd.h"
#include "platform/settings.h"

namespace {

// The share of the available screen the window may take by default.
constexpr int kScreenPercent = 70;

bool scaleChosenHere = false;

} // namespace

std::optional<int> ScaleSetting(const std::optional<std::string>& value)
{
    if (!value) return std::nullopt;
    int factor = 0;
    const char* first = value->data();
    const char* last = first + value->size();
    const auto [end, error] = std::from_chars(first, last, factor);
    if (error != std::errc() || end != last || factor < 1 || factor > kMaxDisplayScale) return std::nullopt;
    return factor;
}

int FittingScale(QSize available, QSize window)
{
    for (int factor = kMaxDisplayScale; factor > 1; --factor)
        if (window.width() * factor * 100 <= available.width() * kScreenPercent &&
            window.height() * factor * 100 <= available.height() * kScreenPercent)
            return factor;
    return 1;
}

std::optional<int> ChooseDisplayScale(int& argc, char** argv, const CSettingsStore& settings)
{
    if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) return std::nullopt;
    std::optional<int> factor = ScaleSetting(settings.Read(kDisplaySection, kScaleEntry));
    if (!factor) {
        // Measured at Qt's factor 1; the platform's own ratio (a desktop set to
        // 200 %) then multiplies the factor chosen here, as it does the window.
        QGuiApplication probe(argc, argv);
        const QScreen* screen = QGuiApplication::primaryScreen();
        factor = screen ? FittingScale(screen->availableGeometry().size(),
                                       QSize(CMainWnd::kClientWidth, CMainWnd::kClientHeight))
                        : 1;
    }
    qputenv("QT_SCALE_FACTOR", QByteArray::number(*factor));
    scaleChosenHere = true;
    return factor;
}

void ForgetDisplayScale()
{
    if (scaleChosenHere) qunsetenv("QT_SCALE_FACTOR");
    scaleChosenHere = false;
}
