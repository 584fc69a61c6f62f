// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QWidget>

class QTextBrowser;

// The help pages shipped inside the program.
inline constexpr const char* kHelpContentsPage = "index.html";
inline constexpr const char* kHelpSoundPage = "preferences.html";
inline constexpr const char* kHelpTempoPage = "cutting.html#tempo";

// The help viewer: the HTML help in a browser with Contents, Back and Forward.
// A window of its own, without a parent window, so that it stays usable while a
// dialog of the main window is open (the preferences' Help opens it); the main
// window owns it, closes it with itself, and it never keeps the editor running.
class CHelpWnd : public QWidget {
public:
    CHelpWnd();

    // Shows the page and brings the window to the front.
    void Open(const QString& page);
    // The page shown, as its file name ("index.html").
    QString Page() const;
    QTextBrowser* Browser() const { return browser; }

private:
    QTextBrowser* browser;
};
