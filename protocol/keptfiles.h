#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace tmx9 {

// The one rule of the folders that keep only their newest files: the backup store and the window's
// traffic logs.

// The names of the regular files in `folder`, in one pass and unsorted: links, folders and devices
// are never among them, so no store counts or deletes them, whatever they are named.
QStringList regularFileNames(const QString &folder);

// `oldestFirst` are a folder's files of one kind, in the store's own order. Deletes the oldest
// beyond the newest `keep`. A file `stays` holds (this process's own, an input) is never deleted
// but counts among the kept, so a folder may keep more than `keep`, never fewer. The files deleted.
QStringList deleteBeyondNewest(const QStringList &oldestFirst, int keep,
                               const std::function<bool(const QString &path)> &stays);

} // namespace tmx9
