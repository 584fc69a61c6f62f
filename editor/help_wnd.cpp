// SPDX-License-Identifier: MIT
#include "editor/help_wnd.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include "editor/texts.h"

namespace {

// Shows the HTML help in a QTextBrowser, with pages taken from the Qt resources under /help/. Open
// turns a page name into a qrc address, loads it and brings the window up. The browser keeps the
// history that Back and Forward walk, and its signals enable those two buttons.
QUrl PageUrl(const QString& page)
{
    return QUrl("qrc:/help/" + page);
}

} // namespace

CHelpWnd::CHelpWnd() : QWidget(nullptr, Qt::Window)
{
    setWindowTitle(kHelpWindowCaption);
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(720, 600);

    browser = new QTextBrowser(this);
    browser->setOpenLinks(true);
    browser->setOpenExternalLinks(false);
    auto* contents = new QPushButton(kHelpContentsButton, this);
    auto* back = new QPushButton(kHelpBackButton, this);
    auto* forward = new QPushButton(kHelpForwardButton, this);
    // There is no history yet, so both start disabled; the browser's availability signals below
    // switch them from then on.
    back->setEnabled(false);
    forward->setEnabled(false);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(contents);
    buttons->addWidget(back);
    buttons->addWidget(forward);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(browser);

    connect(contents, &QPushButton::clicked, this, [this] { Open(kHelpContentsPage); });
    connect(back, &QPushButton::clicked, browser, &QTextBrowser::backward);
    connect(forward, &QPushButton::clicked, browser, &QTextBrowser::forward);
    connect(browser, &QTextBrowser::backwardAvailable, back, &QPushButton::setEnabled);
    connect(browser, &QTextBrowser::forwardAvailable, forward, &QPushButton::setEnabled);
}

void CHelpWnd::Open(const QString& page)
{
    browser->setSource(PageUrl(page));
    show();
    // show() alone leaves a minimised window minimised.
    if (isMinimized()) showNormal();
    raise();
    activateWindow();
}

QString CHelpWnd::Page() const
{
    // fileName() drops the folder and the anchor: qrc:/help/cutting.html#tempo gives cutting.html.
    return browser->source().fileName();
}
