// SPDX-License-Identifier: MIT
#include "editor/file_names.h"

#include <QByteArray>
#include <QFile>

std::string LocalFileOf(const QUrl& url)
{
    if (!url.isLocalFile()) return {};
    // Bytes that are no UTF-8 stay percent-encoded in the URL: decoded here
    // as bytes, never as text.
    return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

std::vector<std::string> LocalFilesOf(const QList<QUrl>& urls)
{
    std::vector<std::string> files;
    for (const QUrl& url : urls)
        if (std::string file = LocalFileOf(url); !file.empty()) files.push_back(std::move(file));
    return files;
}

std::string RawArgument(const QString& argument, int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (argv[i] && QFile::decodeName(argv[i]) == argument) return argv[i];
    return QFile::encodeName(argument).toStdString();
}

QString ShownFileName(const std::string& path)
{
    return QFile::decodeName(QByteArray::fromStdString(path));
}
