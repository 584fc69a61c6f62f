// SPDX-License-Identifier: MIT
#pragma once

#include <deque>
#include <functional>

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

// Answers the boxes and dialogs a window test expects, one action per modal
// window in the order they open, from a timer that runs inside their own event
// loops (as the program's sound notices do). A modal window nobody expected is
// a failure and is rejected, so that a test never hangs on it.
class CModalScript {
public:
    using Action = std::function<void(QWidget*)>;

    CModalScript()
    {
        EXPECT_NE(QCoreApplication::instance(), nullptr) << "make the application first: timers need it";
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { Tick(); });
        timer.start();
    }
    ~CModalScript()
    {
        EXPECT_TRUE(actions.empty()) << actions.size() << " expected modal window(s) never opened";
    }
    CModalScript(const CModalScript&) = delete;
    CModalScript& operator=(const CModalScript&) = delete;

    CModalScript& Then(Action action)
    {
        actions.push_back(std::move(action));
        return *this;
    }
    int Handled() const { return handledCount; }

private:
    void Tick()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible() || modal == current) return;
        current = modal;
        ++handledCount;
        if (actions.empty()) {
            ADD_FAILURE() << "an unexpected modal window opened: " << modal->windowTitle().toStdString();
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            return;
        }
        Action action = std::move(actions.front());
        actions.pop_front();
        action(modal);
    }

    QTimer timer;
    std::deque<Action> actions;
    QPointer<QWidget> current;
    int handledCount = 0;
};

// A left click through the top-level QWindow, so it takes Qt's real routing
// (grabs, modal blocking) to the widget under the point.
inline void ClickWidget(QWidget* widget)
{
    QWidget* top = widget->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                      widget->mapTo(top, widget->rect().center()));
}

inline void PressKey(QWidget* widget, Qt::Key key)
{
    QTest::keyClick(widget->window()->windowHandle(), key);
}

// Clicks the standard button of a box.
inline void ClickBoxButton(QWidget* modal, QMessageBox::StandardButton which)
{
    auto* box = qobject_cast<QMessageBox*>(modal);
    ASSERT_NE(box, nullptr) << "not a message box: " << modal->windowTitle().toStdString();
    ClickWidget(box->button(which));
}
