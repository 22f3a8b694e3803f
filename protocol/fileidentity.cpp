#include "fileidentity.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace tmx9 {

namespace {

#ifdef Q_OS_WIN

QString folderKey(const QString &folder)
{
    return QFileInfo(folder).canonicalFilePath().toLower();
}

#else

bool statOf(const QString &path, struct stat *status)
{
    return ::stat(QFile::encodeName(path).constData(), status) == 0;
}

// A folder by its device and inode, so that a bind mount of it is the same folder.
QString folderKey(const QString &folder)
{
    struct stat status = {};
    if (!statOf(folder, &status))
        return QString();
    return QStringLiteral("%1:%2").arg(quint64(status.st_dev)).arg(quint64(status.st_ino));
}

#endif

QString entryOf(const QFileInfo &info)
{
    const QString folder = folderKey(info.absolutePath());
    // A folder that is not there: nothing can be made in it, so its spelling will do.
    return folder.isEmpty() ? QStringLiteral("path:") + QDir::cleanPath(info.absoluteFilePath())
                            : QStringLiteral("in:") + folder + QLatin1Char('/') + info.fileName();
}

} // namespace

QString entryIdentity(const QString &path)
{
    return entryOf(QFileInfo(path));
}

QString targetEntryIdentity(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    // A device behind /proc, say, has no canonical path: it exists all the same.
    return entryIdentity(canonical.isEmpty() ? path : canonical);
}

FileIdentity fileIdentity(const QString &path)
{
    FileIdentity identity;
#ifdef Q_OS_WIN
    // "COM3" or "com3.txt" in any folder opens the port itself.
    const QFileInfo info(path);
    const QString base = info.completeBaseName().toUpper();
    static const QRegularExpression device(
        QStringLiteral("^(COM[0-9]+|LPT[0-9]+|CON|PRN|AUX|NUL)$"));
    if (device.match(base).hasMatch()) {
        identity.kind = FileIdentity::Kind::Device;
        identity.key = QStringLiteral("\\\\.\\") + base;
        return identity;
    }
    if (info.exists()) {
        identity.kind = info.isFile() ? FileIdentity::Kind::Regular : FileIdentity::Kind::Other;
        identity.key = info.canonicalFilePath().toLower();
    } else {
        identity.key = entryIdentity(path).toLower();
    }
#else
    struct stat status = {};
    if (!statOf(path, &status)) {
        identity.key = entryIdentity(path);
    } else if (S_ISCHR(status.st_mode)) {
        identity.kind = FileIdentity::Kind::Device;
        identity.key = QStringLiteral("device:%1").arg(quint64(status.st_rdev));
    } else {
        identity.kind =
            S_ISREG(status.st_mode) ? FileIdentity::Kind::Regular : FileIdentity::Kind::Other;
        identity.key =
            QStringLiteral("file:%1:%2").arg(quint64(status.st_dev)).arg(quint64(status.st_ino));
    }
#endif
    return identity;
}

} // namespace tmx9
