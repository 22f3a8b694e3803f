#pragma once

#include <QByteArray>
#include <QString>

namespace tmx9 {

// Every file the programs save goes through these two, so that "saved" is said only of bytes that
// are on the disk: written whole, flushed, synced and checked. On any failure `error` says why (in
// words that do not name the path) and no empty or partial file is left under a name the user sees.

// Saves `bytes` as `path`. A regular file (or a new one) is replaced whole: the bytes go to a
// temporary file beside it, which is synced and then renamed over it, so the old file stays as it
// was until the new one is complete. A target that is not a regular file (a character device, a
// FIFO with a reader, a pipe such as /dev/stdout) is written directly and never replaced; a folder,
// a block device, or a FIFO with no reader, is refused. /dev/stdout, /dev/stderr and /dev/fd/N are
// written through the descriptor they name, so that a shell's ">> file" appends.
bool saveFile(const QString &path, const QByteArray &bytes, QString *error);

// Whether saveFile may succeed, as far as can be told without making or changing anything: a
// command checks this before it does work whose result would have nowhere to go. A full disk or
// a FIFO with no reader shows only when saveFile is called.
bool canSaveFile(const QString &path, QString *error);

enum class NewFileResult {
    Saved,  // the file was made, filled and synced
    Exists, // the name is taken: nothing was touched; choose another
    Failed, // see error; nothing is left under the name
};

// Makes `path`, which must not exist yet (taken exclusively: two processes never write one name),
// fills it with `bytes` and syncs it. On failure the half-made file is removed.
NewFileResult saveNewFile(const QString &path, const QByteArray &bytes, QString *error);

} // namespace tmx9
