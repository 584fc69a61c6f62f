// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

#include <QString>
#include <QStringList>
#include <QUrl>

// File names as the system has them, bytes that need not be text in any
// encoding, where they cross Qt. QFile::encodeName and decodeName convert
// between the two, but a name that is not valid in the local encoding
// ("bad-\xff\xfe-name.wav") does not survive the trip through a QString, so
// what the system gave as bytes is kept as bytes wherever Qt lets it be.

// The local file a URL names (a drop), from its percent-encoded form, which
// keeps every byte; empty for one that is not a local file.
std::string LocalFileOf(const QUrl& url);
std::vector<std::string> LocalFilesOf(const QList<QUrl>& urls);

// The argument as the system gave it: the entry of argv that the parsed
// (decoded) argument came from, else the argument encoded.
std::string RawArgument(const QString& argument, int argc, char** argv);

// A file name to show, or to give Qt (its dialogs, titles).
QString ShownFileName(const std::string& path);
