// SPDX-License-Identifier: MIT
#include "startup/startup_marker.h"

#include <QLocalSocket>
#include <QStandardPaths>

#include "platform/texts.h"

QString CStartUpMarker::Path()
{
    return QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation) + '/' + kStartUpWindowName;
}

CStartUpMarker::CStartUpMarker()
{
    const QString path = Path();
    QLocalServer::removeServer(path);
    server.setSocketOptions(QLocalServer::UserAccessOption);
    // Without the marker the editor simply does not wait; nothing to report.
    (void)server.listen(path);
    QObject::connect(&server, &QLocalServer::newConnection, &server, [this] {
        while (QLocalSocket* probe = server.nextPendingConnection()) {
            probe->abort();
            probe->deleteLater();
        }
    });
}

CStartUpMarker::~CStartUpMarker()
{
    Release();
}

void CStartUpMarker::Release()
{
    server.close(); // also removes the socket file
}
