#include "cappedfile.h"

#include <QFile>
#include <functional>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace tmx9 {

namespace {

// Reads with `read` (bytes, -1 on error) until end of file or maxBytes + 1 bytes, after what
// `bytes` already holds; then refuses more than maxBytes. Until end of file rather than trusting a
// size: a pipe has none before it is read.
std::optional<QByteArray> readUpToCap(QByteArray bytes, qint64 maxBytes,
                                      const std::function<qint64(char *, qint64)> &read,
                                      const std::function<QString()> &readError, QString *error)
{
    const qint64 wanted = maxBytes + 1;
    while (bytes.size() < wanted) {
        const qint64 room = qMin<qint64>(wanted - bytes.size(), 1 << 16);
        const int before = bytes.size();
        bytes.resize(before + int(room));
        const qint64 got = read(bytes.data() + before, room);
        bytes.resize(before + int(qMax<qint64>(got, 0)));
        if (got < 0) {
            *error = readError();
            return std::nullopt;
        }
        if (got == 0)
            break;
    }
    if (bytes.size() > maxBytes) {
        *error =
            QStringLiteral("larger than %1, the most that is read").arg(byteCountText(maxBytes));
        return std::nullopt;
    }
    return bytes;
}

#ifdef Q_OS_UNIX

qint64 readRetried(int handle, char *data, qint64 size)
{
    ssize_t got;
    do {
        got = ::read(handle, data, size_t(size));
    } while (got < 0 && errno == EINTR);
    return qint64(got);
}

// Opened without blocking: a FIFO opened for reading waits for a writer, for ever when none comes.
std::optional<QByteArray> readUnix(const QString &path, qint64 maxBytes, QString *error)
{
    int handle;
    do {
        handle = ::open(QFile::encodeName(path).constData(),
                        O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (handle < 0 && errno == EINTR);
    if (handle < 0) {
        *error = qt_error_string(errno);
        return std::nullopt;
    }
    const auto fail = [&](const QString &message) {
        *error = message;
        ::close(handle);
        return std::nullopt;
    };
    struct stat status = {};
    if (::fstat(handle, &status) != 0)
        return fail(qt_error_string(errno));
    if (S_ISDIR(status.st_mode))
        return fail(QStringLiteral("it is a folder"));
    if (S_ISBLK(status.st_mode))
        return fail(QStringLiteral("it is a disk (a block device), not a file"));
    if (!S_ISREG(status.st_mode) && !S_ISFIFO(status.st_mode) && !S_ISCHR(status.st_mode))
        return fail(QStringLiteral("it is not a file, a pipe or a device"));

    QByteArray bytes;
    if (S_ISFIFO(status.st_mode)) {
        // Without a writer an empty FIFO is at its end at once; with one it would block.
        bytes.resize(int(qMin<qint64>(maxBytes + 1, 1 << 16)));
        const qint64 got = readRetried(handle, bytes.data(), bytes.size());
        if (got == 0)
            return fail(QStringLiteral("it is a FIFO that no program writes"));
        if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
            return fail(qt_error_string(errno));
        bytes.resize(int(qMax<qint64>(got, 0)));
    }
    // A writer is there: wait for what it writes, as cat does.
    if (::fcntl(handle, F_SETFL, ::fcntl(handle, F_GETFL) & ~O_NONBLOCK) != 0)
        return fail(qt_error_string(errno));
    int readErrno = 0;
    auto result = readUpToCap(
        bytes, maxBytes,
        [&](char *data, qint64 size) {
            const qint64 got = readRetried(handle, data, size);
            readErrno = errno;
            return got;
        },
        [&] { return qt_error_string(readErrno); }, error);
    ::close(handle);
    return result;
}

#endif // Q_OS_UNIX

} // namespace

QString byteCountText(qint64 bytes)
{
    constexpr qint64 kKiB = 1024;
    if (bytes > 0 && bytes % (kKiB * kKiB) == 0)
        return QStringLiteral("%1 MiB").arg(bytes / (kKiB * kKiB));
    if (bytes > 0 && bytes % kKiB == 0)
        return QStringLiteral("%1 KiB").arg(bytes / kKiB);
    return QStringLiteral("%1 bytes").arg(bytes);
}

std::optional<QByteArray> readCappedFile(const QString &path, qint64 maxBytes, QString *error)
{
#ifdef Q_OS_UNIX
    return readUnix(path, maxBytes, error);
#else
    QFile file(path);
    // Unbuffered: what is read is what was asked for, not a buffer's worth more.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        *error = file.errorString();
        return std::nullopt;
    }
    return readUpToCap(
        QByteArray(), maxBytes, [&](char *data, qint64 size) { return file.read(data, size); },
        [&] { return file.errorString(); }, error);
#endif
}

} // namespace tmx9
