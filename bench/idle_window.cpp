// SPDX-License-Identifier: MIT
// A Qt window of the editor's size that does nothing: what an idle editor is
// compared with (tools/bench-compare). With --first-frame it is the hello
// window of the start-up figure: it says on standard error when its first
// frame is on the screen, as the editor does with its start-up log, and ends.
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace {

// Says once that the window was exposed: the frame is painted in the handling
// of the exposure, before the next turn of the event loop.
class CFirstFrame : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose) {
            watched->removeEventFilter(this);
            QTimer::singleShot(0, [] {
                std::fputs("first frame shown\n", stderr);
                QCoreApplication::quit();
            });
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    const bool firstFrame = argc > 1 && std::strcmp(argv[1], "--first-frame") == 0;
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(608, 410);
    CFirstFrame watch;
    window.show();
    if (firstFrame) window.windowHandle()->installEventFilter(&watch);
    return app.exec();
}
