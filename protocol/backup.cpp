#include "backup.h"

#include "fileidentity.h"
#include "profile.h"
#include "savedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QVector>
#include <algorithm>

namespace tmx9 {

namespace {

constexpr int kSequenceDigits = 6;
constexpr int kLastSequence = 999999; // one digit more would sort before the others

QString timeText(const QDateTime &when)
{
    return when.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
}

// The sequence number of `name` when it is exactly a name the store gives a backup of `stem`.
// Stems hold no '.', and the part after them has a fixed form, so no stem's names match another's.
std::optional<int> sequenceOf(const QString &stem, const QString &name)
{
    static const QRegularExpression tail(
        QStringLiteral("^-([0-9]{6})-[0-9]{8}T[0-9]{6}\\.[0-9]{3}Z\\.json$"));
    if (!name.startsWith(stem))
        return std::nullopt;
    const QRegularExpressionMatch match = tail.match(name.mid(stem.size()));
    const int sequence = match.hasMatch() ? match.captured(1).toInt() : 0;
    return sequence >= 1 ? std::optional<int>(sequence) : std::nullopt;
}

// That radio's backups in `dir`: sequence number and path.
QVector<std::pair<int, QString>> backupsOf(const QDir &dir, const QString &stem)
{
    QVector<std::pair<int, QString>> backups;
    // Only that radio's names, unsorted: a store of many radios is listed by every port's save.
    const QFileInfoList entries = dir.entryInfoList(
        {stem + QStringLiteral("-*")},
        QDir::Files | QDir::Hidden | QDir::System | QDir::CaseSensitive, QDir::NoSort);
    for (const QFileInfo &entry : entries) {
        const auto sequence = sequenceOf(stem, entry.fileName());
        if (sequence && entry.isFile() && !entry.isSymLink())
            backups.append({*sequence, entry.filePath()});
    }
    std::sort(backups.begin(), backups.end());
    return backups;
}

// Ports of one run save at the same time; two radios may carry one serial number. The lock covers
// choosing a number and pruning, not the writing and syncing, so that many ports save at once.
QMutex saving;
// The backups this process is writing now, by folder, stem and number: no other of its ports takes
// that number, and none prunes the file while it is being filled.
QSet<QString> filling;

QString fillingKey(const QDir &dir, const QString &stem, int sequence)
{
    return dir.absolutePath() + QLatin1Char('/') + stem + QLatin1Char('-') +
           QString::number(sequence);
}
// Every backup this process made, by canonical path (an inode number is used again once its file
// is gone, a path in the store's folder is not): never deleted by it.
QSet<QString> made;

} // namespace

QString defaultBackupFolder(QString *error, const QString &application)
{
    QString data;
#if defined(Q_OS_UNIX) && !defined(Q_OS_DARWIN)
    // Qt takes a relative $XDG_DATA_HOME as it is, and an empty HOME as "/".
    const QString xdg = qEnvironmentVariable("XDG_DATA_HOME");
    const QString home = QDir::cleanPath(qEnvironmentVariable("HOME"));
    if (QDir::isAbsolutePath(xdg))
        data = xdg;
    else if (QDir::isAbsolutePath(home) && home != QLatin1String("/"))
        data = home + QStringLiteral("/.local/share");
#else
    if (QDir::homePath() != QDir::rootPath())
        data = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
#endif
    if (data.isEmpty()) {
        *error = QStringLiteral("there is no home folder to keep backups in (HOME is \"%1\")")
                     .arg(qEnvironmentVariable("HOME"));
        return QString();
    }
    return QDir::cleanPath(data) + QLatin1Char('/') + application + QStringLiteral("/backups");
}

QString backupStem(const QString &serialNumber)
{
    if (serialNumber.trimmed().isEmpty())
        return QStringLiteral("%none");
    QString stem;
    for (const char c : serialNumber.toUtf8()) {
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_';
        stem += plain ? QString(QLatin1Char(c))
                      : QStringLiteral("%%1").arg(uchar(c), 2, 16, QLatin1Char('0')).toUpper();
    }
    return stem;
}

QString backupFileName(const QString &serialNumber, int sequence, const QDateTime &when)
{
    // Concatenated: a stem holds '%'.
    return backupStem(serialNumber) + QLatin1Char('-') +
           QStringLiteral("%1").arg(sequence, kSequenceDigits, 10, QLatin1Char('0')) +
           QLatin1Char('-') + timeText(when) + QStringLiteral(".json");
}

std::optional<QString> saveBackup(const QString &folder, const Configuration &configuration,
                                  const QDateTime &when, const QStringList &inputs, QString *error)
{
    const QDir dir(folder);
    if (folder.isEmpty() || !dir.mkpath(QStringLiteral("."))) {
        *error = QStringLiteral("cannot make the folder %1").arg(folder);
        return std::nullopt;
    }
    const QString stem = backupStem(configuration.serialNumber);
    const QByteArray json = profileJson(configuration);
    // Another process may take the next number first: then the one after it.
    QString path;
    int sequence = 0;
    while (path.isEmpty()) {
        QString name;
        QString key;
        {
            const QMutexLocker lock(&saving);
            if (sequence == 0) {
                const auto existing = backupsOf(dir, stem);
                sequence = existing.isEmpty() ? 1 : existing.last().first + 1;
            }
            while (filling.contains(fillingKey(dir, stem, sequence)))
                ++sequence;
            if (sequence > kLastSequence) {
                *error = QStringLiteral("%1 holds backup number %2 of this radio already: move "
                                        "its backups elsewhere")
                             .arg(folder, QString::number(kLastSequence));
                return std::nullopt;
            }
            name = dir.filePath(backupFileName(configuration.serialNumber, sequence, when));
            key = fillingKey(dir, stem, sequence);
            filling.insert(key);
        }
        QString why;
        const NewFileResult result = saveNewFile(name, json, &why);
        const QMutexLocker lock(&saving);
        filling.remove(key);
        switch (result) {
        case NewFileResult::Saved:
            path = name;
            made.insert(QFileInfo(path).canonicalFilePath());
            break;
        case NewFileResult::Exists:
            ++sequence;
            break;
        case NewFileResult::Failed:
            *error = QStringLiteral("cannot write %1: %2").arg(name, why);
            return std::nullopt;
        }
    }

    // An input is kept however it is named: a hard link of a backup is that backup.
    QSet<QString> inputKeys;
    for (const QString &input : inputs)
        inputKeys.insert(fileIdentity(input).key);
    const QMutexLocker lock(&saving);
    const auto backups = backupsOf(dir, stem);
    int excess = backups.size() - kKeptBackups;
    for (int i = 0; excess > 0 && i < backups.size(); ++i) {
        const QString &backup = backups.at(i).second;
        if (!filling.contains(fillingKey(dir, stem, backups.at(i).first)) &&
            !made.contains(QFileInfo(backup).canonicalFilePath()) &&
            !inputKeys.contains(fileIdentity(backup).key)) {
            QFile::remove(backup);
            --excess;
        }
    }
    return path;
}

} // namespace tmx9
