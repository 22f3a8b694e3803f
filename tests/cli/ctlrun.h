#pragma once

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>

#include "tmx9ctl.h"

// tmx9ctl run in the test's process, on its thread: the simulated radios answer while it waits.
struct CtlResult
{
    int status = -1;
    QString out;
    QString err;
    QString trace; // ctlTraced() only: the --trace file, so that a failure shows the exchange
    QStringList errLines() const { return err.split('\n', Qt::SkipEmptyParts); }
    QString text() const
    {
        QString all = QString("status %1\n%2%3").arg(status).arg(out, err);
        if (!trace.isEmpty())
            all += QStringLiteral("trace:\n") + trace;
        return all;
    }
    // The backups a write announced ("PORT: backup saved to FILE"), and its output without them.
    QStringList backups() const
    {
        QStringList files;
        for (const QString &line : out.split('\n', Qt::SkipEmptyParts)) {
            if (line.contains(QLatin1String(": backup saved to ")))
                files << line.section(QLatin1String(": backup saved to "), 1);
        }
        return files;
    }
    QString outWithoutBackups() const
    {
        QString rest;
        for (const QString &line : out.split('\n', Qt::SkipEmptyParts)) {
            if (!line.contains(QLatin1String(": backup saved to ")))
                rest += line + '\n';
        }
        return rest;
    }
};

inline CtlResult ctl(const QStringList &arguments)
{
    CtlResult result;
    QTextStream out(&result.out);
    QTextStream err(&result.err);
    result.status = tmx9ctl::run(QStringList{"tmx9ctl"} + arguments, out, err);
    return result;
}

// The same with --trace, kept in the result: for the runs whose failure would say too little.
inline CtlResult ctlTraced(const QStringList &arguments)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("trace.txt");
    CtlResult result = ctl(arguments + QStringList{"--trace", path});
    QFile file(path);
    if (file.open(QIODevice::ReadOnly))
        result.trace = QString::fromUtf8(file.readAll());
    return result;
}
