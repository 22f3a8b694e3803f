#pragma once

#include "configuration.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>

namespace tmx9 {

// The backup store. A backup is named "STEM-NNNNNN-yyyyMMddTHHmmss.zzzZ.json": the radio's
// serial number as STEM, a sequence number the store counts per radio and folder (one more than
// the highest of that radio's backups there, six digits, so that names sort in the order they
// were made), and the UTC time, for people only. The rules:
// - Only regular files named exactly so for that radio's STEM are its backups; nothing else in
//   the folder (other names, links, folders) is ever counted or deleted.
// - Beyond the newest kKeptBackups, by sequence number and never by time (clocks go back), a
//   radio's older backups are deleted, except the ones this process made and the files given as
//   inputs (a backup being restored): those are never deleted, so a run may leave more.
// - A name is taken exclusively before it is filled: two processes never write one backup.
inline constexpr int kKeptBackups = 20;

// The user's backup folder: APPLICATION/backups in the local application data folder
// ($XDG_DATA_HOME when it is an absolute path, else ~/.local/share, on Linux; %LOCALAPPDATA% on
// Windows). tmx9ctl and the window share tmx9-config's. Empty, with `error`, when there is no
// usable home folder.
QString defaultBackupFolder(QString *error,
                            const QString &application = QStringLiteral("tmx9-config"));

// The serial number as a file-name stem, one to one: every byte of its UTF-8 outside
// [A-Za-z0-9_-] as %XX. A serial number that is empty or all blanks is "%none", which no escaped
// serial number can be.
QString backupStem(const QString &serialNumber);

// "SN0001-000021-20261210T043120.123Z.json".
QString backupFileName(const QString &serialNumber, int sequence, const QDateTime &when);

// Saves `configuration` as a profile in `folder`, made when missing, under the next free sequence
// number, then deletes that radio's backups beyond the newest kKeptBackups (see above; `inputs`
// are never deleted). Never replaces a file, and never leaves half a backup. The file's path, or
// nullopt with `error`.
std::optional<QString> saveBackup(const QString &folder, const Configuration &configuration,
                                  const QDateTime &when, const QStringList &inputs, QString *error);

} // namespace tmx9
