#pragma once

// A --trace file or a window's traffic log as the tests read it back: its traffic through the
// protocol's own reader, so that a test checks what the file says, not how it is spelt.

#include "describe.h"
#include "recording.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVector>

namespace testtrace {

// The file's lines, empty ones left out; none when it cannot be read.
inline QStringList lines(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly | QIODevice::Text)
               ? QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts)
               : QStringList();
}

// Its traffic lines in order, each with the port it belongs to; notes are left out.
inline QVector<tmx9::PortEntry> traffic(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? tmx9::parseTrace(file.readAll())
                                          : QVector<tmx9::PortEntry>();
}

// The bytes of each traffic line in one direction, in order: of every port when `port` is null.
inline QList<QByteArray> bytesOf(const QString &path, tmx9::Direction direction,
                                 const QString &port = {})
{
    QList<QByteArray> bytes;
    for (const tmx9::PortEntry &line : traffic(path)) {
        if (line.entry.direction == direction && (port.isNull() || line.port == port))
            bytes << line.entry.bytes;
    }
    return bytes;
}

} // namespace testtrace
