// Saving a file: what is left under the name, and what is refused, for each kind of target.
// Full disks and device nodes need a private mount: tests/cli/check_saving.sh has them.
#include "savedfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestSavedFile : public QObject
{
    Q_OBJECT

private slots:
    // Each row names what is at the target before saving and the text the error must contain; an
    // empty text means the save must succeed.
    void saveFile_data()
    {
        QTest::addColumn<QString>("target");  // what is at the name before
        QTest::addColumn<QString>("message"); // part of the error; empty: saved
        const char *const rows[][3] = {
            {"new file", "nothing", ""},
            {"file replaced, its permissions kept", "file", ""},
            {"link to a file: the file replaced, the link kept", "link", ""},
            {"/dev/fd/N of a file opened to append: appended, as a shell's >>", "appended", ""},
            {"FIFO with a reader: written, still a FIFO", "fifo, read", ""},
            {"FIFO with no reader: refused at once", "fifo", "no program reads"},
            {"folder refused", "folder", "it is a folder"},
            {"missing folder", "no folder", "No such file or directory"},
        };
        for (const auto &[name, target, message] : rows)
            QTest::newRow(name) << QString(target) << QString(message);
    }

    void saveFile()
    {
        QFETCH(QString, target);
        QFETCH(QString, message);
        // A fresh directory per row, so the entry count checked later sees only what this row
        // made.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QString path = dir.filePath("out.json");
        const QByteArray bytes = "{\"saved\": true}\n";
        // File descriptors held open during the save; -1 means the row uses none.
        int reader = -1;
        int appended = -1;
        if (target == "file" || target == "link" || target == "appended") {
            QFile old(dir.filePath("old.json"));
            QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
            old.close();
            // Owner read/write plus other read is mode 0604, checked after the save to show a
            // replaced file keeps its permissions.
            QVERIFY(old.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
            // Renaming leaves exactly one entry, out.json, for the entry count.
            QVERIFY(old.rename(path));
            if (target == "link")
                QVERIFY(QFile::link(path, dir.filePath("link")));
            if (target == "appended")
                appended = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND);
        } else if (target.startsWith("fifo")) {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            if (target == "fifo, read")
                reader = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
        } else if (target == "folder") {
            QVERIFY(QDir(dir.path()).mkdir("out.json"));
        } else if (target == "no folder") {
            path = dir.filePath("missing/out.json");
        }
        const QString given = target == "link"       ? dir.filePath("link")
                              : target == "appended" ? QStringLiteral("/dev/fd/%1").arg(appended)
                                                     : path;

        QString error;
        const bool saved = tmx9::saveFile(given, bytes, &error);
        // The append descriptor is closed only after saveFile returns, so it stays valid while
        // /dev/fd/N is used.
        if (appended >= 0)
            ::close(appended);
        if (reader >= 0) {
            QByteArray got(100, '\0');
            // A non-blocking read of at most 100 bytes takes what the save wrote into the FIFO;
            // the 16 saved bytes fit.
            got.resize(int(::read(reader, got.data(), size_t(got.size()))));
            ::close(reader);
            QCOMPARE(got, bytes);
        }
        // Success must match an empty expected message; contains("") is always true, so a saved
        // row passes that half.
        QVERIFY2(saved == message.isEmpty() && error.contains(message), qPrintable(error));
        // The error text must leave the path out.
        QVERIFY2(!error.contains(dir.path()), "the caller names the path");
        // Nothing but what was there and what was saved: no temporary file left.
        QCOMPARE(QDir(dir.path())
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)
                     .size(),
                 target == "link"        ? 2
                 : target == "no folder" ? 0
                                         : 1);
        if (target.startsWith("fifo")) {
            QVERIFY(!QFileInfo(path).isFile());
        } else if (saved) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), target == "appended" ? "old" + bytes : bytes);
        }
        struct stat status = {};
        if (target == "file" || target == "link" || target == "appended") {
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
            // Mode 0604, set on old.json before the rename.
            QCOMPARE(status.st_mode & 0777, mode_t(0604));
        }
        if (target == "link")
            QVERIFY(QFileInfo(dir.filePath("link")).isSymLink());
    }

    // Made exclusively: a taken name is left as it was, and nothing half made stays behind.
    void saveNewFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath("backup.json");
        QString error;
        // The second save to the same name reports Exists and must leave "first" unchanged.
        QCOMPARE(tmx9::saveNewFile(path, "first", &error), tmx9::NewFileResult::Saved);
        QCOMPARE(tmx9::saveNewFile(path, "second", &error), tmx9::NewFileResult::Exists);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("first"));
        QCOMPARE(tmx9::saveNewFile(dir.filePath("missing/b.json"), "x", &error),
                 tmx9::NewFileResult::Failed);
        QVERIFY2(error.contains("No such file or directory"), qPrintable(error));
    }
};

QTEST_GUILESS_MAIN(TestSavedFile)
#include "tst_savedfile.moc"
