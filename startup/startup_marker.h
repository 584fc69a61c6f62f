// SPDX-License-Identifier: MIT
#pragma once

#include <QLocalServer>
#include <QString>

// The sign the editor waits on: a local socket named after the title window, in
// the user's runtime folder, that accepts (and at once drops) every connection
// while it is held. A crashed launcher leaves only a socket file that refuses
// connections; the next launcher removes it first.
class CStartUpMarker {
public:
    CStartUpMarker();
    ~CStartUpMarker();
    CStartUpMarker(const CStartUpMarker&) = delete;
    CStartUpMarker& operator=(const CStartUpMarker&) = delete;

    void Release();
    bool Held() const { return server.isListening(); }

    static QString Path();

private:
    QLocalServer server;
};
