#include "backup.h"

#include "fileidentity.h"
#include "keptfiles.h"
#include "profile.h"
#include "savedfile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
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

// "-NNNNNN-yyyyMMddTHHmmss.zzzZ.json": what follows the stem in every name the store gives.
constexpr int kTailLength = 33;

// The stem and sequence number of `name` when it is exactly a name the store gives a backup.
// Stems hold no '.', and the tail has a fixed form and length, so a name has one stem at most.
std::optional<std::pair<QString, int>> backupNameParts(const QString &name)
{
    static const QRegularExpression tail(
        QStringLiteral("^-([0-9]{6})-[0-9]{8}T[0-9]{6}\\.[0-9]{3}Z\\.json$"));
    if (name.size() <= kTailLength || !name.endsWith(QLatin1String("Z.json")))
        return std::nullopt;
    const QRegularExpressionMatch match = tail.match(name.right(kTailLength));
    const int sequence = match.hasMatch() ? match.captured(1).toInt() : 0;
    if (sequence < 1)
        return std::nullopt;
    return std::make_pair(name.left(name.size() - kTailLength), sequence);
}

using Backups = QVector<std::pair<int, QString>>; // sequence number and path, in that order

// What this process knows of a folder's backups, by stem. Every port of a run saves into one
// folder: one listing serves every save asked for before it began, and each save adds its own, so
// a folder of many radios is not listed again for each of them. Backups other processes make
// meanwhile are unknown until the next listing: they only take numbers (a name is taken
// exclusively, so a taken number is skipped) and are never pruned unseen.
struct FolderIndex
{
    qint64 listedNs = -1; // when the last listing began
    QHash<QString, Backups> byStem;
};

qint64 nowNs()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer started;
        started.start();
        return started;
    }();
    return clock.nsecsElapsed();
}

// Ports of one run save at the same time; two radios may carry one serial number. The lock covers
// the index, choosing a number and pruning, not the writing and syncing, so that many ports save
// at once.
QMutex saving;
QHash<QString, FolderIndex> indexes; // by absolute path

// `dir`'s index, listed again unless a listing began after `askedNs`.
FolderIndex &indexOf(const QDir &dir, qint64 askedNs)
{
    FolderIndex &index = indexes[dir.absolutePath()];
    if (index.listedNs >= askedNs)
        return index;
    index.listedNs = nowNs();
    index.byStem.clear();
    for (const QString &name : regularFileNames(dir.path())) {
        if (const auto parts = backupNameParts(name))
            index.byStem[parts->first].append({parts->second, dir.filePath(name)});
    }
    for (Backups &backups : index.byStem)
        std::sort(backups.begin(), backups.end());
    return index;
}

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
    const qint64 asked = nowNs();
    QString path;
    int sequence = 0;
    while (path.isEmpty()) {
        QString name;
        QString key;
        {
            const QMutexLocker lock(&saving);
            if (sequence == 0) {
                const Backups &existing = indexOf(dir, asked).byStem.value(stem);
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
        case NewFileResult::Saved: {
            path = name;
            made.insert(QFileInfo(path).canonicalFilePath());
            // A listing while it was filled may have found it already.
            Backups &known = indexOf(dir, asked).byStem[stem];
            const std::pair<int, QString> entry{sequence, path};
            const auto at = std::lower_bound(known.begin(), known.end(), entry);
            if (at == known.end() || *at != entry)
                known.insert(at, entry);
            break;
        }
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
    Backups &backups = indexOf(dir, asked).byStem[stem];
    QStringList oldestFirst;
    for (const auto &backup : backups)
        oldestFirst.append(backup.second);
    const QStringList deleted =
        deleteBeyondNewest(oldestFirst, kKeptBackups, [&](const QString &backup) {
            const auto number = std::find_if(backups.cbegin(), backups.cend(), [&](const auto &b) {
                                    return b.second == backup;
                                })->first;
            return filling.contains(fillingKey(dir, stem, number)) ||
                   made.contains(QFileInfo(backup).canonicalFilePath()) ||
                   inputKeys.contains(fileIdentity(backup).key);
        });
    backups.erase(std::remove_if(backups.begin(), backups.end(),
                                 [&](const auto &b) { return deleted.contains(b.second); }),
                  backups.end());
    return path;
}

} // namespace tmx9
