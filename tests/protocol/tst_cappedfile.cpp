// Reading an input whole: what each kind of path gives, and that nothing waits for ever.
#include "cappedfile.h"
#include "waits.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The most readCappedFile may return here. kBytes is exactly this long, so a single extra byte
// must be refused.
constexpr qint64 kCap = 16;
const QByteArray kBytes = "sixteen bytes..\n";

} // namespace

class TestCappedFile : public QObject
{
    Q_OBJECT

private slots:
    void readCappedFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("message"); // part of the error; empty: kBytes read
        // Each row gives a name, a target and the expected message. A target ending in "file"
        // becomes a regular file and one starting with /dev/ is read as it stands; readCappedFile
        // builds the others.
        const char *const rows[][3] = {
            {"file", "file", ""},
            {"a byte more than the most", "long file", "larger than 16 bytes, the most"},
            {"endless device refused at once", "/dev/zero", "larger than 16 bytes"},
            {"folder refused", "folder", "it is a folder"},
            {"missing", "missing", "No such file or directory"},
            {"FIFO with no writer: refused at once", "fifo", "it is a FIFO that no program writes"},
            {"FIFO with a writer: read to its end", "fifo, written", ""},
            {"pipe whose writer has finished: read", "pipe", ""},
        };
        for (const auto &[name, target, message] : rows)
            QTest::newRow(name) << QString(target) << QString(message);
    }

    void readCappedFile()
    {
        QFETCH(QString, target);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = dir.filePath("input");
        // writer and pipeEnds stay -1 unless a row opens them; the later steps use -1 to tell
        // whether there is anything to write to or close.
        int writer = -1;
        int pipeEnds[2] = {-1, -1};
        // Both "file" and "long file" end in "file". The long one gets kBytes plus one byte, 17 in
        // all, one past kCap. "missing" matches no branch, so path names nothing.
        if (target.endsWith("file")) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QVERIFY(file.write(target == "long file" ? kBytes + 'x' : kBytes) > 0);
        } else if (target.startsWith("/dev/")) {
            path = target;
        } else if (target == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("input"));
        } else if (target.startsWith("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            // Read and write: a writer that need not wait for a reader.
            if (target == "fifo, written")
                writer = ::open(QFile::encodeName(path).constData(), O_RDWR);
        } else if (target == "pipe") {
            // The pipe is filled and its write end closed before the read starts, so the reader
            // gets 16 bytes and then end of file. The read end is reached through its /dev/fd
            // name.
            QCOMPARE(::pipe(pipeEnds), 0);
            QCOMPARE(::write(pipeEnds[1], kBytes.constData(), size_t(kBytes.size())),
                     ssize_t(kBytes.size()));
            ::close(pipeEnds[1]);
            path = QStringLiteral("/dev/fd/%1").arg(pipeEnds[0]);
        }

        QString error;
        std::optional<QByteArray> read;
        // The read runs on its own thread, so a read that blocks shows up as a timed-out wait
        // instead of hanging the test. read and error are written by that thread and looked at
        // only after wait returns.
        QScopedPointer<QThread> reader(
            QThread::create([&] { read = tmx9::readCappedFile(path, kCap, &error); }));
        reader->start();
        // Only the "fifo, written" row has a writer, and its bytes go in after the reader has
        // started.
        if (writer >= 0) {
            QCOMPARE(::write(writer, kBytes.constData(), size_t(kBytes.size())),
                     ssize_t(kBytes.size()));
            // Closed once all is read: then the reader sees the end.
            int waiting = -1;
            // FIONREAD on the writer's descriptor counts the bytes still waiting in the FIFO, so
            // zero means the reader has taken all 16.
            QTRY_VERIFY_WITH_TIMEOUT(::ioctl(writer, FIONREAD, &waiting) == 0 && waiting == 0,
                                     testwaits::mustHappenMs);
            ::close(writer);
        }
        if (!reader->wait(testwaits::mustHappenMs)) {
            // Let the blocked reader go before failing.
            ::close(::open(QFile::encodeName(path).constData(), O_WRONLY | O_NONBLOCK));
            reader->wait();
            QFAIL("the read blocked");
        }
        // The read end belongs to the test. It is closed only after the thread is done with its
        // /dev/fd path.
        if (pipeEnds[0] >= 0)
            ::close(pipeEnds[0]);
        // QString::contains("") is true, so for an empty message this asks only that data came
        // back. Otherwise there must be no data, and the error must contain the message.
        QVERIFY2(read.has_value() == message.isEmpty() && error.contains(message),
                 qPrintable(error));
        // This is checked on every row, the successful ones included.
        QVERIFY2(!error.contains(path), "the caller names the path");
        if (read)
            QCOMPARE(*read, kBytes);
    }
};

QTEST_GUILESS_MAIN(TestCappedFile)
#include "tst_cappedfile.moc"
