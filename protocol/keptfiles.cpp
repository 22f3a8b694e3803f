#include "keptfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace tmx9 {

QStringList regularFileNames(const QString &folder)
{
    QStringList names;
    // The entry's own type, as the listing gives it: a store of thousands of files is listed
    // without a stat of each.
    QDirIterator entries(folder, QDir::Files | QDir::Hidden | QDir::System);
    while (entries.hasNext()) {
        entries.next();
        const QFileInfo entry = entries.fileInfo();
        if (!entry.isSymLink())
            names.append(entry.fileName());
    }
    return names;
}

QStringList deleteBeyondNewest(const QStringList &oldestFirst, int keep,
                               const std::function<bool(const QString &path)> &stays)
{
    QStringList deleted;
    int excess = oldestFirst.size() - keep;
    for (int i = 0; excess > 0 && i < oldestFirst.size(); ++i) {
        const QString &path = oldestFirst.at(i);
        if (stays && stays(path))
            continue;
        // One another process deleted first is gone all the same.
        if (QFile::remove(path) || !QFileInfo::exists(path))
            deleted.append(path);
        --excess;
    }
    return deleted;
}

} // namespace tmx9
