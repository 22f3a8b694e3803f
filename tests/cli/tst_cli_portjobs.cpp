// One port's work in tmx9ctl, against simulated radios on pseudo-terminals: a radio's faults, the
// trace of both directions, and the backup before a write.
#include "backup.h"
#include "clifixture.h"
#include "ctlrun.h"
#include "exitstatus.h"
#include "profile.h"
#include "tracefile.h"

#include "describe.h"
#include "frames.h"
#include "pseudoterminal.h"
#include "simradio.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include <unistd.h>

using tmx9::RadioSettings;
using tmx9sim::Faults;
using tmx9sim::SimRadio;

// Registers Faults with Qt's meta-type system, which QTest::addColumn<Faults> and QFETCH need to
// carry the struct through the data table.
Q_DECLARE_METATYPE(Faults)

class CliPortJobsTest : public QObject, protected CliFolder
{
    Q_OBJECT

private slots:
    // Qt Test calls this once before the first test function, so the CliFolder set-up is done
    // before any row of any test runs.
    void initTestCase() { setUpFolder(); }

    // Each row gives the command line, the radio's faults, the exit status expected and a piece of
    // text that stderr must contain; status 0 rows give an empty message, which any stderr
    // contains.
    void faults_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Starts from a default Faults and applies the one change given, so each row states only
        // the fields it sets; the generic parameter takes each row's own lambda.
        const auto with = [](auto change) {
            Faults faults;
            change(faults);
            return faults;
        };
        // A radio that answers nothing ends the read with status 4 and the timeout text.
        QTest::newRow("read: silent") << "read" << with([](Faults &f) { f.silent = true; }) << 4
                                      << "no answer within 3000 ms";
        // Bytes that match neither answer end the read with status 5.
        QTest::newRow("read: stray bytes")
            << "read" << with([](Faults &f) { f.strayBytes = "\x55\xAA"; }) << 5
            << "neither the parameter response nor the channel table response";
        // CR LF inside the parameter block breaks it against its length byte: status 5.
        QTest::newRow("read: CR LF in the parameters")
            << "read" << with([](Faults &f) { f.crLfInParameters = true; }) << 5
            << "shorter than its length byte (N=69)";
        // CR LF inside the channel table is reported through the count of usable records it still
        // holds.
        QTest::newRow("read: CR LF in the table")
            << "read" << with([](Faults &f) { f.crLfInChannelTable = true; }) << 5
            << "holds 5 usable records";
        // The line closing after 40 bytes of the answer is a port failure, status 3, not a
        // decoding one.
        QTest::newRow("read: line closes mid-answer")
            << "read" << with([](Faults &f) { f.closeAfterBytes = 40; }) << 3
            << "failed during the exchange (the device went away)";
        // With a bad checksum the read is still expected to succeed with nothing on stderr.
        QTest::newRow("read: bad checksum")
            << "read" << with([](Faults &f) { f.badChecksum = true; }) << 0 << "";
        // An answer sent in 5-byte pieces 1 ms apart must still be put together and read.
        QTest::newRow("read: fragments") << "read" << with([](Faults &f) {
            f.fragmentBytes = 5;
            f.fragmentGapMs = 1;
        }) << 0 << "";
        // A radio paced at 9600 baud must still be read within the wait.
        QTest::newRow("read: 9600 baud pace")
            << "read" << with([](Faults &f) { f.paceBaud = 9600; }) << 0 << "";
        // The write path itself: without the read that backs a radio up first.
        QTest::newRow("write: silent")
            << "write --no-backup" << with([](Faults &f) { f.silent = true; }) << 6
            << "did not acknowledge";
        // Here the backup read comes first and succeeds, so status 6 comes from the write itself.
        QTest::newRow("write: no ack")
            << "write" << with([](Faults &f) { f.noAck = true; }) << 6 << "did not acknowledge";
        // An acknowledgement that comes 2500 ms late counts as none: status 6.
        QTest::newRow("write: ack after the plan")
            << "write" << with([](Faults &f) { f.ackDelayMs = 2500; }) << 6
            << "did not acknowledge";
        // The line closing at the first write frame is a port failure, status 3.
        QTest::newRow("write: line closes")
            << "write" << with([](Faults &f) { f.closeOnWriteFrame = 1; }) << 3
            << "failed during the exchange (the device went away)";
        // A radio that goes away mid-write may hold part of it: the line says so, and what puts
        // back what it held.
        QTest::newRow("write: line closes mid-write")
            << "write" << with([](Faults &f) { f.closeOnWriteFrame = 3; }) << 3
            << "the write was cut short after frame 3 of 7 of the first pass (the whole write at "
               "115200 baud; its new serial rate, 38400 baud, not sent): the port failed during "
               "the exchange (the device went away), so the radio may hold part of the write; "
               "the backup ";
        // Stray bytes leave the write acknowledged, so the status is 5 from the read-back, not 6.
        QTest::newRow("write: stray bytes")
            << "write --no-backup" << with([](Faults &f) { f.strayBytes = "\x55"; }) << 5
            << "acknowledged, but the read-back failed";
        // A radio that cannot be read first is not written: what it holds would be lost unseen.
        QTest::newRow("write, backup: silent")
            << "write" << with([](Faults &f) { f.silent = true; }) << 8
            << "cannot read the radio before writing, so what it holds would be lost unseen: no "
               "answer within 3000 ms";
        // The default command takes the same backup step as write, and a failed backup there gives
        // the same status 8.
        QTest::newRow("default, backup: stray bytes")
            << "default" << with([](Faults &f) { f.strayBytes = "\x55"; }) << 8
            << "; nothing was sent to it (--no-backup writes without a backup)";
        // Stray bytes that shift the answer: it decodes, as garbage that could not be written back.
        QTest::newRow("write, backup: stray bytes that decode as garbage")
            << "write" << with([](Faults &f) { f.strayBytes = "$$RJ"; }) << 8
            << "could not be written back, so it would be no backup: a parameter block of 36 "
               "registers, where a radio has at least 68; codes that are none of the options for "
               "protocol, airBaud, serialBaud, repeater, workMode; frequencies outside";
        // Write frames acknowledged in 3-byte pieces 2 ms apart must still succeed.
        QTest::newRow("write: fragments") << "write" << with([](Faults &f) {
            f.fragmentBytes = 3;
            f.fragmentGapMs = 2;
        }) << 0 << "";
        // The default command writes too, so a radio that never acknowledges gives status 6 as for
        // write.
        QTest::newRow("default: no ack")
            << "default" << with([](Faults &f) { f.noAck = true; }) << 6 << "did not acknowledge";
    }

    // Runs tmx9ctl against one simulated radio carrying the row's faults, then checks the status,
    // that stderr holds exactly one error line on failure and none on success, and that the row's
    // text is in it.
    void faults()
    {
        QFETCH(QString, command);
        QFETCH(Faults, faults);
        QFETCH(int, status);
        QFETCH(QString, message);
        auto radio = startRadio();
        QVERIFY(radio);
        radio->setFaults(faults);
        const QString path = radio->slavePath(); // gone once a fault closes the line
        // Splitting on spaces turns "write --no-backup" into two arguments; the port always goes
        // after the command's own options.
        QStringList arguments = command.split(' ') + QStringList{"--port", path};
        // Write commands take a profile as their last argument; read and default take none.
        if (command.startsWith("write"))
            arguments << profileFile(someSettings());
        const CtlResult result = ctl(arguments);
        // On a wrong status the whole run's text is printed, which shows what the tool said.
        QVERIFY2(result.status == status, qPrintable(result.text()));
        QStringList errLines = result.errLines();
        // The --no-backup notice is the first stderr line; taking it out keeps the count below to
        // the one error line.
        if (command.endsWith("--no-backup"))
            QVERIFY(errLines.takeFirst().startsWith("tmx9ctl: no backup (--no-backup)"));
        // Success leaves stderr empty; each failing row must produce exactly one line, not a trail
        // of them.
        QCOMPARE(errLines.size(), status == 0 ? 0 : 1);
        // The error line is prefixed with the port path and ": " exactly when the run failed; the
        // message is looked for anywhere in stderr.
        QVERIFY2(errLines.join('\n').startsWith(path + ": ") == (status != 0) &&
                     result.err.contains(message),
                 qPrintable(result.err));
        // A failed backup must stop before anything reaches the radio beyond the one read request.
        if (status == tmx9ctl::BackupFailed)
            QCOMPARE(radio->receivedLines().size(), 1); // the read request, nothing else
    }

    // A peer that answers the read request with bytes but never a line end, as a radio at
    // another rate does: it answered, but nothing could be recognised.
    void unterminatedAnswer_data()
    {
        // The bytes the peer sends back, and the exit status expected.
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        QTest::newRow("garbled bytes") << QByteArray("\x55\xAA\x13\xF0") << 5;
        QTest::newRow("the start of a response") << QByteArray("$$RJ\x45\x00\x45") << 5;
        QTest::newRow("CR without LF") << QByteArray("\x13\r\x13\r") << 5;
        // With an empty answer the peer sends nothing, so this is the silent case, status 4, not
        // the unrecognised one, status 5.
        QTest::newRow("nothing") << QByteArray() << 4;
    }

    void unterminatedAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        // A bare pseudo-terminal instead of a SimRadio, so the only bytes sent back are the row's
        // answer.
        tmx9sim::PseudoTerminal peer;
        QVERIFY(peer.open());
        // The peer answers each chunk that holds a line feed, that is, the end of the read
        // request; the callback is tied to the peer's lifetime through the context object.
        connect(&peer, &tmx9sim::PseudoTerminal::received, &peer, [&](const QByteArray &chunk) {
            if (chunk.contains('\n') && !answer.isEmpty())
                peer.write(answer);
        });
        // Only the status is checked: 5 for bytes that were heard but not recognised, 4 for
        // nothing.
        const CtlResult result = ctl({"read", "--port", peer.slavePath()});
        QVERIFY2(result.status == status, qPrintable(result.text()));
    }

    // Writes a profile with --trace and checks the trace file against what the simulated radio
    // actually received: the header and exit lines, every traffic line's timestamp and summary,
    // the order of frames and pass markers, and the answers.
    void traceHoldsBothDirections()
    {
        auto radio = startRadio();
        QVERIFY(radio);
        // dir_ is the CliFolder's folder, so the trace file sits beside the test's other files.
        const QString trace = dir_.filePath("trace.txt");
        QCOMPARE(ctl({"write", "--trace", trace, "--port", radio->slavePath(),
                      profileFile(someSettings())})
                     .status,
                 0);
        const QStringList text = testtrace::lines(trace);
        QVERIFY(!text.isEmpty());
        // The first line records the command run and the last its exit status, with traffic
        // between them.
        QVERIFY(text.first().startsWith("-- tmx9ctl write --trace"));
        QCOMPARE(text.last(), QStringLiteral("-- exit status 0"));

        // sent holds the raw bytes to the radio, sentWhat their summaries with the pass markers
        // between them, and receivedWhat the summaries of the radio's answers.
        QList<QByteArray> sent;
        QStringList sentWhat, receivedWhat;
        qint64 last = 0;
        for (const QString &entry : text) {
            // A pass marker is kept up to its first colon, so "-- first pass: …" becomes "-- first
            // pass" and the expected list shows where each pass starts; all other "--" lines are
            // skipped.
            if (entry.startsWith("-- first pass") || entry.startsWith("-- second pass"))
                sentWhat << entry.section(':', 0, 0);
            if (entry.startsWith("-- "))
                continue;
            const auto traffic = tmx9::parseTraceLine(entry);
            // Each traffic line must parse and carry a summary, and timestamps must not go
            // backwards; last starts at 0, below any real time.
            QVERIFY2(traffic && !traffic->summary.isEmpty() && traffic->timeNs >= last,
                     qPrintable(entry));
            last = traffic->timeNs;
            if (traffic->direction == tmx9::Direction::ToRadio) {
                sent << traffic->bytes;
                sentWhat << traffic->summary;
            } else {
                receivedWhat << traffic->summary;
            }
        }
        // The radio's received lines are compared with "\r\n" appended, as the trace records the
        // bytes sent with their line end.
        QList<QByteArray> arrived;
        for (const auto &entry : radio->receivedLines())
            arrived << entry.bytes + "\r\n";
        // Byte for byte and in order, the trace holds what the radio got.
        QCOMPARE(sent, arrived);
        // The profile's serial rate, 38400, is not the link's: it goes in a pass of its own.
        QCOMPARE(sentWhat,
                 (QStringList{"read request", "-- first pass", "parameter frame", "parameter frame",
                              "channel table frame", "channel table frame", "SET AIRBT 19200",
                              "SET FSK", "SET FSK", "read request", "-- second pass",
                              "parameter frame", "parameter frame", "read request"}));
        // Exactly six of the radio's answers are summarised as a write ack.
        QCOMPARE(receivedWhat.count("write ack"), 6);
        // sent has no markers, so index 1 is the first pass's first parameter frame and index 9,
        // after the read request at 8, the second pass's; the first carries serialBaud 115200, the
        // second the profile's own settings.
        RadioSettings first = someSettings();
        first.serialBaud = "115200";
        QCOMPARE(sent.at(1).toHex(), tmx9::parameterFrameHex(first).toLatin1().toLower());
        QCOMPARE(sent.at(9).toHex(), tmx9::parameterFrameHex(someSettings()).toLatin1().toLower());
        // The first answer is the read that backs the radio up, before anything is written.
        QCOMPARE(receivedWhat.mid(0, 2),
                 (QStringList{"parameter response N=69", "channel table response"}));
        // The trace ends with a full read, parameter block then channel table, as it began.
        QCOMPARE(receivedWhat.mid(receivedWhat.size() - 2),
                 (QStringList{"parameter response N=69", "channel table response"}));
    }

    // Every row runs under UTC and under TZ=Asia/Tokyo: the time in a name is UTC either way.
    void backups_data()
    {
        QTest::addColumn<QString>("command"); // write: the profile is the radio's oldest backup
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("folder");  // where the backups go; XDG: the user's folder
        QTest::addColumn<QString>("serial");  // of every radio
        QTest::addColumn<QString>("setup");   // what the folder holds before (see backups())
        QTest::addColumn<QStringList>("env"); // NAME=value, NAME unset
        QTest::addColumn<int>("radios");
        QTest::addColumn<int>("status");
        QTest::addColumn<int>("kept");  // regular backups of the radio afterwards (XDG: added)
        QTest::addColumn<int>("reads"); // read requests before the first write frame
        // "DIR" stands for the row's temporary folder and is replaced in backups(); b is the
        // backup folder under it.
        const QString b = "DIR/b";
        const QStringList dirB{"--backup-dir", b};
        // Appends the time zone to the row name so both runs of a case have distinct names;
        // returning QTestData& lets the columns be streamed on.
        const auto row = [](const char *name, const char *tz) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1, TZ=%2").arg(name, tz)));
        };
        for (const char *tz : {"UTC", "Asia/Tokyo"}) {
            const QStringList env{QStringLiteral("TZ=") + tz};
            // XDG rows give "XDG" as the folder; kept then counts the backups this run added, not
            // the folder's total.
            row("the user's folder", tz) << "default" << QStringList{} << "XDG"
                                         << "SN0001"
                                         << "" << env << 1 << 0 << 1 << 1;
            row("--backup-dir", tz) << "default" << dirB << b << "SN0001"
                                    << "" << env << 1 << 0 << 1 << 1;
            // With --baud auto there is still only one read request before the first write frame:
            // the search's read serves as the backup.
            row("--baud auto: the search read it", tz)
                << "default" << dirB + QStringList{"--baud", "auto"} << b << "SN0001"
                << "" << env << 1 << 0 << 1 << 1;
            // DIR/file is a regular file made in backups(), so no folder can be made under it; the
            // run fails with no backup kept and no frame written.
            row("no folder can be made", tz)
                << "default" << QStringList{"--backup-dir", "DIR/file/b"} << "DIR/file/b"
                << "SN0001"
                << "" << env << 1 << int(tmx9ctl::BackupFailed) << 0 << 1;
            // --no-backup sends no read request before the first write frame and keeps nothing.
            row("--no-backup", tz) << "default" << QStringList{"--no-backup"} << "XDG"
                                   << "SN0001"
                                   << "" << env << 1 << 0 << 0 << 0;
            // 25 older backups plus the new one leave only kKeptBackups.
            row("the newest 20 are kept", tz)
                << "default" << dirB << b << "SN0001"
                << "25 2026" << env << 1 << 0 << tmx9::kKeptBackups << 1;
            // Order is the store's count, never the clock: the new one is the newest.
            row("backups dated ahead of the clock", tz)
                << "default" << dirB << b << "SN0001"
                << "20 2099" << env << 1 << 0 << tmx9::kKeptBackups << 1;
            // The profile given is the oldest of 20 backups; it is added to the files that must
            // stay, though the new backup would push it out by count.
            row("restoring the oldest backup keeps it", tz)
                << "write" << dirB << b << "SN0001"
                << "20 2026" << env << 1 << 0 << tmx9::kKeptBackups << 1;
            // A run's own backups are never deleted: 22 radios with one serial number, 22 files.
            row("a fleet sharing one serial number", tz)
                << "default" << dirB << b << "SN0001"
                << "" << env << tmx9::kKeptBackups + 2 << 0 << tmx9::kKeptBackups + 2 << 1;
            // Serial numbers are escaped, not folded: another radio's backups are not these.
            row("SN/001 beside SN.001", tz) << "default" << dirB << b << "SN/001"
                                            << "25 2026 SN.001" << env << 1 << 0 << 1 << 1;
            // An empty serial number must not be folded into the backups of a radio named
            // no-serial-number.
            row("no serial number beside no-serial-number", tz)
                << "default" << dirB << b << ""
                << "25 2026 no-serial-number" << env << 1 << 0 << 1 << 1;
            row("a blank serial number", tz) << "default" << dirB << b << "   "
                                             << "" << env << 1 << 0 << 1 << 1;
            // Names like a backup's that the store never makes, and a link: not backups. The
            // link takes the next name, so the backup takes the one after it.
            row("strays named like backups", tz)
                << "default" << dirB << b << "SN0001"
                << "20 2026 strays" << env << 1 << 0 << tmx9::kKeptBackups << 1;
            // With HOME at / and XDG_DATA_HOME unset there is no folder to back up into: the run
            // fails before writing and the expected folder is empty.
            row("HOME is /", tz) << "default" << QStringList{} << ""
                                 << "SN0001"
                                 << "" << env + QStringList{"HOME=/", "XDG_DATA_HOME"} << 1
                                 << int(tmx9ctl::BackupFailed) << 0 << 1;
            row("HOME is empty", tz) << "default" << QStringList{} << ""
                                     << "SN0001"
                                     << "" << env + QStringList{"HOME=", "XDG_DATA_HOME"} << 1
                                     << int(tmx9ctl::BackupFailed) << 0 << 1;
            // A relative XDG_DATA_HOME falls back to HOME's .local/share, here under the row's
            // temporary folder.
            row("a relative XDG_DATA_HOME is ignored", tz)
                << "default" << QStringList{} << "DIR/home/.local/share/tmx9-config/backups"
                << "SN0001"
                << "" << env + QStringList{"HOME=DIR/home", "XDG_DATA_HOME=rel"} << 1 << 0 << 1
                << 1;
        }
    }

    // Runs one row: sets the environment, fills the folder as the setup says, runs tmx9ctl against
    // one or more simulated radios and checks the backups kept, the ones named as new, the files
    // that must survive and the read requests each radio got.
    void backups()
    {
        QFETCH(QString, command);
        QFETCH(QStringList, options);
        QFETCH(QString, folder);
        QFETCH(QString, serial);
        QFETCH(QString, setup);
        QFETCH(QStringList, env);
        QFETCH(int, radios);
        QFETCH(int, status);
        QFETCH(int, kept);
        QFETCH(int, reads);
        // A fresh temporary folder per row, removed when the row ends.
        QTemporaryDir dir;
        // An empty regular file: the parent that cannot hold a folder in "no folder can be made",
        // and the target of the link in "strays".
        QFile(dir.filePath("file")).open(QIODevice::WriteOnly);
        // Only a leading DIR is replaced, in folders, options and environment values alike.
        const auto inDir = [&](QString text) {
            return text.replace(QRegularExpression("^DIR"), dir.path());
        };
        options.replaceInStrings(QRegularExpression("^DIR"), dir.path());
        // XDG is read from the environment before the row's own settings are applied.
        folder = folder == "XDG"
                     ? QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/tmx9-config/backups"
                     : inDir(folder);

        // The environment of the row, put back afterwards.
        QVector<std::pair<QByteArray, std::optional<QByteArray>>> saved;
        // "NAME=value" sets NAME, with DIR replaced; a bare "NAME" unsets it; "HOME=" sets HOME to
        // empty, which is not the same as unsetting it.
        for (const QString &setting : env) {
            const QByteArray name = setting.section('=', 0, 0).toLocal8Bit();
            // The optional keeps an unset variable apart from one set to empty, so restore puts
            // back exactly what was there.
            saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                : std::nullopt});
            if (setting.contains('='))
                qputenv(name, inDir(setting.section('=', 1)).toLocal8Bit());
            else
                qunsetenv(name);
        }
        // tzset makes the C library reread TZ in this process.
        tzset();
        // The guard restores the environment and time zone even when a QVERIFY returns early.
        const auto restore = qScopeGuard([&] {
            for (const auto &[name, value] : saved)
                value ? qputenv(name, *value) : qunsetenv(name);
            tzset();
        });

        // "N YEAR [OTHER]": N backups of the radio made in YEAR, oldest first, as profiles, and
        // N of radio OTHER; "strays" adds names the store never makes and a link.
        QStringList mustStay; // files of the folder no backup may delete
        QString oldest;
        const QStringList words = setup.split(' ', Qt::SkipEmptyParts);
        if (!words.isEmpty()) {
            QDir(folder).mkpath(".");
            const QByteArray json = tmx9::profileJson({someSettings(), serial, {}});
            // A third word "strays" adds strays; any other third word is another radio's serial
            // number whose backups are made instead of this radio's.
            const bool strays = words.value(2) == "strays";
            const QString other = strays ? QString() : words.value(2);
            // File n is dated January n of the year and numbered n: "25 2026" makes 25 files, the
            // first of them oldest.
            for (int n = 1; n <= words.at(0).toInt(); ++n) {
                const QDateTime when({words.at(1).toInt(), 1, n}, {});
                const QString name = tmx9::backupFileName(other.isNull() ? serial : other, n, when);
                QFile f(QDir(folder).filePath(name));
                QVERIFY(f.open(QIODevice::WriteOnly) && f.write(json) == json.size());
                // Backups of another radio must all survive this radio's pruning.
                if (!other.isNull())
                    mustStay << f.fileName();
                if (n == 1)
                    oldest = f.fileName();
            }
            // Names derived from the next backup's but outside the store's pattern: a counter of
            // another width, a suffix after the time, a name with no counter, and copies of the
            // oldest ending in ".orig" or "~".
            if (strays) {
                const QString next = tmx9::backupFileName(serial, words.at(0).toInt() + 1,
                                                          QDateTime({2025, 1, 1}, {}));
                for (const QString &name :
                     {QString(next).replace(".json", "-1.json"),
                      QString(next).replace(".json", "-02.json"),
                      QString(next).replace("-000", "-00"), serial + "-20260101T000000.000Z.json",
                      QFileInfo(oldest).fileName() + ".orig", QFileInfo(oldest).fileName() + "~"}) {
                    QVERIFY(QFile(QDir(folder).filePath(name)).open(QIODevice::WriteOnly));
                    mustStay << QDir(folder).filePath(name);
                }
                // A link to a file elsewhere, named as the next backup and dated oldest.
                QVERIFY(QFile::link(dir.filePath("file"), QDir(folder).filePath(next)));
                // Both the link and its target must survive: deleting through the link would
                // remove the target.
                mustStay << QDir(folder).filePath(next) << dir.filePath("file");
            }
        }
        // This radio's backups, as the store names them: regular files only.
        const auto backupsOfRadio = [&] {
            // A name of the stem, a six-digit counter, a UTC time to the millisecond and "Z.json":
            // the ".orig" and "~" copies fail the end anchor, the five-digit counter fails the
            // width.
            const QRegularExpression ours("^" +
                                          QRegularExpression::escape(tmx9::backupStem(serial)) +
                                          "-[0-9]{6}-[0-9]{8}T[0-9]{6}\\.[0-9]{3}Z\\.json$");
            QStringList files;
            // The no-home rows have no folder, so there is nothing to list.
            if (folder.isEmpty())
                return files;
            // Sorted by name; with a fixed-width counter, name order is the store's order, so the
            // last entry is the newest.
            for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
                if (ours.match(entry.fileName()).hasMatch() && !entry.isSymLink())
                    files << entry.fileName();
            }
            return files;
        };
        // Taken before the run, so rows in the user's folder can count only what this run adds.
        const QStringList before = backupsOfRadio();

        std::vector<std::unique_ptr<SimRadio>> fleet;
        QStringList arguments{command};
        // Every radio gets the same serial number and its own --port.
        for (int n = 0; n < radios; ++n) {
            fleet.push_back(startRadio());
            QVERIFY(fleet.back());
            fleet.back()->setSerialNumber(serial);
            arguments << "--port" << fleet.back()->slavePath();
        }
        arguments << options;
        if (command == "write") {
            arguments << oldest;
            mustStay << oldest;
        }
        // A second of slack either side of the run, for the check of the time in each new name.
        const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(-1);
        const CtlResult result = ctl(arguments);
        const QDateTime ended = QDateTime::currentDateTimeUtc().addSecs(1);
        QVERIFY2(result.status == status, qPrintable(result.text()));
        // Without a home folder the message must say so.
        if (status == tmx9ctl::BackupFailed && folder.isEmpty())
            QVERIFY2(result.err.contains("no home folder"), qPrintable(result.err));

        const QStringList after = backupsOfRadio();
        // With no setup and the user's folder, earlier rows may have left backups there, so only
        // the added count is checked; otherwise the folder is the row's own and its total is
        // checked.
        QCOMPARE(after.size(), setup.isEmpty() && folder.endsWith("/tmx9-config/backups") &&
                                       !options.contains("--backup-dir")
                                   ? before.size() + kept // this process's own: all kept
                                   : kept);
        // Each radio is reported once with a new backup, and none are when the run failed or kept
        // nothing.
        QCOMPARE(result.backups().size(), status == 0 && kept ? radios : 0);
        for (const QString &backup : result.backups()) {
            QVERIFY2(after.contains(QFileInfo(backup).fileName()), qPrintable(backup));
            // Named with the UTC time, whatever the zone.
            const QDateTime named = QDateTime::fromString(
                QFileInfo(backup).fileName().section('-', -1).section('Z', 0, 0),
                "yyyyMMdd'T'HHmmss.zzz");
            QVERIFY2(QDateTime(named.date(), named.time(), Qt::UTC) >= started &&
                         QDateTime(named.date(), named.time(), Qt::UTC) <= ended,
                     qPrintable(backup));
        }
        // With one radio the new backup is last by name, even beside backups dated 2099.
        if (!result.backups().isEmpty() && radios == 1)
            QCOMPARE(QFileInfo(result.backups().first()).fileName(), after.last());
        // exists() follows links; isSymLink counts a link whose target is gone as still present.
        for (const QString &file : mustStay)
            QVERIFY2(QFileInfo(file).exists() || QFileInfo(file).isSymLink(), qPrintable(file));
        // The --no-backup notice appears exactly when the option was given.
        QCOMPARE(result.err.contains("no backup (--no-backup)"), options.contains("--no-backup"));

        // Read requests are counted up to the first line starting with "$$RJ", which marks the
        // first write frame; a bool adds as 0 or 1.
        for (const auto &radio : fleet) {
            int requests = 0;
            for (const auto &line : radio->receivedLines()) {
                if (line.bytes.startsWith("$$RJ"))
                    break;
                requests += line.bytes + "\r\n" == tmx9::readRequest();
            }
            QCOMPARE(requests, reads);
            // A radio got more than one line only when the run succeeded.
            QCOMPARE(radio->receivedLines().size() > 1, status == 0);
        }
    }
};

// Builds main with a QCoreApplication and no GUI; the event loop is what delivers the
// pseudo-terminals' signals.
QTEST_GUILESS_MAIN(CliPortJobsTest)
#include "tst_cli_portjobs.moc"
