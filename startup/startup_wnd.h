// SPDX-License-Identifier: MIT
#pragma once

#include <QTimer>
#include <QWidget>

#include "graphics/picture.h"
#include "startup/startup_marker.h"

// The title window: the title picture, 600 x 400, without a frame, on top of
// everything, in the middle of the screen, for four seconds from its showing.
// It holds the marker for exactly as long as it is there.
class CStartUpWnd : public QWidget {
public:
    static constexpr int kWidth = 600;
    static constexpr int kHeight = 400;
    static constexpr int kShowMilliseconds = 4000;

    CStartUpWnd();

    // The four seconds are over: the window and its marker go, whatever the
    // editor is doing.
    void TimeUp();
    // The editor could not be started: the window is never shown.
    void Abandon();

    bool MarkerHeld() const { return marker.Held(); }
    // What is left of the four seconds; -1 before the window is shown.
    int RemainingMilliseconds() const { return timer.remainingTime(); }
    const CPicture& Title() const { return title; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    CPicture title;
    CStartUpMarker marker;
    QTimer timer;
    bool shownOnce = false;
};
