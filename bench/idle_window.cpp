// SPDX-License-Identifier: MIT
// A Qt window of the editor's size that does nothing: what an idle editor is
// compared with (tools/bench-compare).
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setFixedSize(608, 410);
    window.show();
    return app.exec();
}
