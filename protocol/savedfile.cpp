#include "savedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tmx9 {

namespace {

// What is saved is small (a profile, a state, a backup): one write call holds it, but a device
// or a pipe may take less, so the rest is written until it is all gone.
constexpr qint64 kLargestWrite = 1 << 30;

QString temporaryName(const QString &target)
{
    constexpr quint32 kNames = 36u * 36u * 36u * 36u * 36u * 36u; // six digits base 36
    return QStringLiteral("%1.%2.tmp")
        .arg(target)
        .arg(QRandomGenerator::global()->bounded(kNames), 6, 36, QLatin1Char('0'));
}

#ifdef Q_OS_UNIX

using Handle = int;

QString errnoText(int code)
{
    return qt_error_string(code);
}

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

// `permissions` < 0: a new file's, 0666 less the umask, as every other program makes one.
bool createNew(const QString &path, int permissions, Handle *handle, bool *exists, QString *error)
{
    *handle = ::open(nativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                     permissions < 0 ? 0666 : 0600);
    if (*handle < 0) {
        *exists = errno == EEXIST;
        *error = errnoText(errno);
        return false;
    }
    if (permissions >= 0 && ::fchmod(*handle, mode_t(permissions)) != 0) {
        *error = errnoText(errno);
        ::close(*handle);
        ::unlink(nativePath(path).constData());
        return false;
    }
    return true;
}

bool writeAll(Handle handle, const QByteArray &bytes, QString *error)
{
    const char *next = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(handle, next, size_t(qMin(left, kLargestWrite)));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            *error = errnoText(written < 0 ? errno : EIO);
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

// A device or a pipe cannot be synced, and need not be: only a file's sync is checked.
bool syncFile(Handle handle, bool regular, QString *error)
{
    if (::fsync(handle) == 0)
        return true;
    const int code = errno;
    if (!regular && (code == EINVAL || code == EROFS || code == ENOTSUP || code == EOPNOTSUPP))
        return true;
    *error = errnoText(code);
    return false;
}

// Linux closes the descriptor even when close is interrupted: EINTR is no failure.
bool closeFile(Handle handle, QString *error)
{
    if (::close(handle) == 0 || errno == EINTR)
        return true;
    if (error)
        *error = errnoText(errno);
    return false;
}

void removeFile(const QString &path)
{
    ::unlink(nativePath(path).constData());
}

bool renameOver(const QString &from, const QString &to, QString *error)
{
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) == 0)
        return true;
    *error = errnoText(errno);
    return false;
}

// The rename is on the disk only once its folder is: best effort, some file systems refuse.
void syncFolderOf(const QString &path)
{
    const int folder =
        ::open(nativePath(QFileInfo(path).path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

#endif // Q_OS_UNIX

#ifdef Q_OS_WIN

using Handle = HANDLE;

QString errnoText(DWORD code)
{
    return qt_error_string(int(code));
}

const wchar_t *nativePath(const QString &path)
{
    return reinterpret_cast<const wchar_t *>(path.utf16());
}

bool createNew(const QString &path, int, Handle *handle, bool *exists, QString *error)
{
    const QString native = QDir::toNativeSeparators(path);
    *handle = ::CreateFileW(nativePath(native), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    if (*handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        *exists = code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS;
        *error = errnoText(code);
        return false;
    }
    return true;
}

bool writeAll(Handle handle, const QByteArray &bytes, QString *error)
{
    const char *next = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        if (!::WriteFile(handle, next, DWORD(qMin(left, kLargestWrite)), &written, nullptr) ||
            written == 0) {
            *error = errnoText(::GetLastError());
            return false;
        }
        next += written;
        left -= written;
    }
    return true;
}

// A console or a pipe cannot be flushed to a disk, and need not be.
bool syncFile(Handle handle, bool regular, QString *error)
{
    if (::FlushFileBuffers(handle) || !regular)
        return true;
    *error = errnoText(::GetLastError());
    return false;
}

bool closeFile(Handle handle, QString *error)
{
    if (::CloseHandle(handle))
        return true;
    if (error)
        *error = errnoText(::GetLastError());
    return false;
}

void removeFile(const QString &path)
{
    ::DeleteFileW(nativePath(QDir::toNativeSeparators(path)));
}

bool renameOver(const QString &from, const QString &to, QString *error)
{
    if (::MoveFileExW(nativePath(QDir::toNativeSeparators(from)),
                      nativePath(QDir::toNativeSeparators(to)),
                      MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return true;
    *error = errnoText(::GetLastError());
    return false;
}

void syncFolderOf(const QString &) {}

#endif // Q_OS_WIN

// Writes, syncs and closes; the handle is closed whatever happened.
bool fillAndClose(Handle handle, const QByteArray &bytes, bool regular, QString *error)
{
    const bool filled = writeAll(handle, bytes, error) && syncFile(handle, regular, error);
    const bool closed = closeFile(handle, filled ? error : nullptr);
    return filled && closed;
}

// The new bytes go to a temporary file beside the target, which takes its place only once they
// are all on the disk: until then the old file is whole.
bool replaceWhole(const QString &target, const QByteArray &bytes, int permissions, QString *error)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString temporary = temporaryName(target);
        Handle handle;
        bool exists = false;
        if (!createNew(temporary, permissions, &handle, &exists, error)) {
            if (exists)
                continue;
            return false;
        }
        if (!fillAndClose(handle, bytes, true, error) || !renameOver(temporary, target, error)) {
            removeFile(temporary);
            return false;
        }
        syncFolderOf(target);
        return true;
    }
    *error = QStringLiteral("no free name for a temporary file beside it");
    return false;
}

#ifdef Q_OS_UNIX

// A link to a file is followed, so that the file is replaced, not the link.
QString followLinks(const QString &path)
{
    QString target = path;
    for (int hops = 0; hops < 40 && QFileInfo(target).isSymLink(); ++hops)
        target = QFileInfo(target).symLinkTarget();
    return target;
}

// The descriptor that /dev/stdout, /dev/fd/N or /proc/self/fd/N names, else -1. Written through
// it, a shell's "> file" or ">> file" works as it does for any program: reopened by name, the
// file would be written from its start, and replaced, it would lose what was appended before.
int namedDescriptor(const QString &path)
{
    static const QRegularExpression names(
        QStringLiteral("^/(?:dev/(stdout|stderr)|dev/fd/(\\d+)|proc/self/fd/(\\d+))$"));
    const QRegularExpressionMatch match = names.match(path);
    if (!match.hasMatch())
        return -1;
    if (!match.captured(1).isEmpty())
        return match.captured(1) == QLatin1String("stdout") ? STDOUT_FILENO : STDERR_FILENO;
    bool ok = false;
    const int descriptor = (match.captured(2) + match.captured(3)).toInt(&ok);
    return ok && ::fcntl(descriptor, F_GETFD) != -1 ? descriptor : -1;
}

#endif

} // namespace

#ifdef Q_OS_UNIX

bool saveFile(const QString &path, const QByteArray &bytes, QString *error)
{
    const QByteArray native = nativePath(path);
    struct stat status = {};
    if (const int descriptor = namedDescriptor(path);
        descriptor >= 0 && ::fstat(descriptor, &status) == 0) {
        if (S_ISDIR(status.st_mode)) {
            *error = QStringLiteral("it is a folder");
            return false;
        }
        return writeAll(descriptor, bytes, error) &&
               syncFile(descriptor, S_ISREG(status.st_mode), error);
    }
    if (::stat(native.constData(), &status) != 0) {
        if (errno != ENOENT) {
            *error = errnoText(errno);
            return false;
        }
        return replaceWhole(followLinks(path), bytes, -1, error);
    }
    if (S_ISDIR(status.st_mode)) {
        *error = QStringLiteral("it is a folder");
        return false;
    }
    if (S_ISBLK(status.st_mode)) {
        *error = QStringLiteral("it is a disk (a block device): a profile is never written there");
        return false;
    }
    if (S_ISREG(status.st_mode)) {
        // As a file that may not be written is not: replacing it would write it all the same.
        if (::access(native.constData(), W_OK) != 0) {
            *error = errnoText(errno);
            return false;
        }
        return replaceWhole(QFileInfo(path).canonicalFilePath(), bytes, int(status.st_mode & 0777),
                            error);
    }
    // A FIFO opened for writing waits for a reader: never block on one that has none.
    const bool fifo = S_ISFIFO(status.st_mode);
    const int handle = ::open(native.constData(), O_WRONLY | O_CLOEXEC | (fifo ? O_NONBLOCK : 0));
    if (handle < 0) {
        *error = fifo && errno == ENXIO ? QStringLiteral("it is a FIFO that no program reads")
                                        : errnoText(errno);
        return false;
    }
    if (fifo && ::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0) {
        *error = errnoText(errno);
        ::close(handle);
        return false;
    }
    return fillAndClose(handle, bytes, false, error);
}

#endif // Q_OS_UNIX

#ifdef Q_OS_WIN

bool saveFile(const QString &path, const QByteArray &bytes, QString *error)
{
    if (QFileInfo(path).isDir()) {
        *error = QStringLiteral("it is a folder");
        return false;
    }
    // Opening an existing file changes nothing; a console or a pipe (NUL, CON) is written there.
    const HANDLE handle = ::CreateFileW(nativePath(QDir::toNativeSeparators(path)), GENERIC_WRITE,
                                        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD code = ::GetLastError();
        if (code != ERROR_FILE_NOT_FOUND) {
            *error = errnoText(code);
            return false;
        }
        return replaceWhole(path, bytes, -1, error);
    }
    if (::GetFileType(handle) != FILE_TYPE_DISK)
        return fillAndClose(handle, bytes, false, error);
    ::CloseHandle(handle);
    return replaceWhole(path, bytes, -1, error);
}

#endif // Q_OS_WIN

bool canSaveFile(const QString &path, QString *error)
{
    const QFileInfo info(path);
    if (info.isDir()) {
        *error = QStringLiteral("it is a folder");
        return false;
    }
    if (info.exists()) {
        if (!info.isWritable()) {
            *error = QStringLiteral("it may not be written");
            return false;
        }
        return true;
    }
    const QFileInfo folder(info.absolutePath());
    if (!folder.isDir()) {
        *error = QStringLiteral("its folder does not exist");
        return false;
    }
    if (!folder.isWritable()) {
        *error = QStringLiteral("its folder may not be written");
        return false;
    }
    return true;
}

NewFileResult saveNewFile(const QString &path, const QByteArray &bytes, QString *error)
{
    Handle handle;
    bool exists = false;
    if (!createNew(path, -1, &handle, &exists, error))
        return exists ? NewFileResult::Exists : NewFileResult::Failed;
    if (!fillAndClose(handle, bytes, true, error)) {
        removeFile(path);
        return NewFileResult::Failed;
    }
    syncFolderOf(path);
    return NewFileResult::Saved;
}

} // namespace tmx9
