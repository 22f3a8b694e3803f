#pragma once

#include <QByteArray>
#include <QString>

// What the window last read from the radio, whole (a parameter response and a channel table
// answering one read request), and the backup it keeps of that before a write: the same store,
// names and keeping rules as tmx9ctl's. The window cannot ask the user, so a backup that cannot be
// kept stops nothing; the note says why there is none.
class ReadBackup
{
public:
    // The application's backups folder: tmx9-config shares tmx9ctl's, tmx9-demo has its own.
    // Empty, with `error`, without a usable home folder.
    static QString defaultFolder(QString *error);

    // A read request went out: its answers start afresh.
    void readRequested();
    // Another connection, or none: nothing of this radio has been read.
    void forget();
    // A line from the radio, without CR LF.
    void take(const QByteArray &line);

    // Saves the last whole read as a backup. The traffic log's note: "backup saved to F", or
    // "no backup: " and why.
    QString keep() const;

private:
    QByteArray parameters_; // of the current request, until its table comes
    QByteArray table_;
    QByteArray lastParameters_; // the last whole read
    QByteArray lastTable_;
};
