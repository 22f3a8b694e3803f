/*
 * Collects the parameter response and the channel table that answer one request. Once both have
 * arrived, in either order, they become the last whole read and the pending pair starts afresh.
 * keep decodes that last read, checks that it could be written back, and saves it to the
 * application's backups folder. Every outcome yields a one-line note.
 */
#include "readbackup.h"

#include <QCoreApplication>
#include <QDateTime>

#include "backup.h"
#include "configuration.h"
#include "frames.h"
#include "recording.h"

QString ReadBackup::defaultFolder(QString *error)
{
    return tmx9::defaultBackupFolder(error, QCoreApplication::applicationName());
}

void ReadBackup::readRequested()
{
    parameters_.clear();
    table_.clear();
}

void ReadBackup::forget()
{
    readRequested();
    lastParameters_.clear();
    lastTable_.clear();
}

void ReadBackup::take(const QByteArray &line)
{
    // Only responses whole by their own lengths: the window's display takes more.
    const QByteArray received = line + tmx9::kCrLf;
    if (tmx9::responseBody(received, tmx9::LineKind::Parameters))
        parameters_ = line;
    else if (tmx9::responseBody(received, tmx9::LineKind::ChannelTable))
        table_ = line;
    // A parameter response alone, or a table alone, changes nothing yet.
    if (parameters_.isEmpty() || table_.isEmpty())
        return;
    lastParameters_ = parameters_;
    lastTable_ = table_;
    // Clearing after the pair is promoted means a later table alone cannot form a new whole read
    // with these old parameters.
    readRequested();
}

QString ReadBackup::keep() const
{
    // Both last fields are set together, so an empty parameter response means no whole read since
    // the last forget.
    if (lastParameters_.isEmpty())
        return QStringLiteral("no backup: nothing whole was read from the radio on this port");
    QString problem;
    const auto configuration = tmx9::decodeConfiguration(lastParameters_, lastTable_, &problem);
    if (!configuration)
        return QStringLiteral("no backup: ") + problem;
    const QStringList wrong = tmx9::unrestorable(*configuration);
    if (!wrong.isEmpty())
        return QStringLiteral("no backup: what the radio last reported could not be written "
                              "back (%1)")
            .arg(wrong.join(QStringLiteral("; ")));
    QString error;
    const QString folder = defaultFolder(&error);
    if (folder.isEmpty())
        return QStringLiteral("no backup: ") + error;
    const auto path =
        tmx9::saveBackup(folder, *configuration, QDateTime::currentDateTimeUtc(), {}, &error);
    return path ? QStringLiteral("backup saved to ") + *path
                : QStringLiteral("no backup: ") + error;
}
