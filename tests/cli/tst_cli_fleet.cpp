// tmx9ctl's fleet: several radios at once, one failing among them, many ports under a memory limit,
// and every port reported once and in order.
#include "clifixture.h"
#include "ctlrun.h"
#include "exitstatus.h"
#include "fleet.h"

#include "radiostate.h"
#include "simradio.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QThread>
#include <memory>

using tmx9sim::Faults;
using tmx9sim::SimRadio;

// Runs tmx9ctl in-process against three simulated radios reached through symbolic links, making
// one or two of them fail. It also runs the program as a child process under a memory cap, and
// drives tmx9ctl::forEachPort directly with a stub job.
class CliFleetTest : public QObject, protected CliFolder
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpFolder(); }

    // A failure of the form "a+b" gives port 1 failure a and port 2 failure b. The status is the
    // one the whole run must end with.
    void severalPortsOneFailing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("status");
        QTest::newRow("write, no ack") << "write"
                                       << "no ack" << int(tmx9ctl::NotAcknowledged);
        QTest::newRow("write, gone") << "write"
                                     << "gone" << int(tmx9ctl::PortUnavailable);
        QTest::newRow("default, keeps another channel")
            << "default"
            << "keeps channel" << int(tmx9ctl::VerifyMismatch);
        QTest::newRow("read, gone") << "read"
                                    << "gone" << int(tmx9ctl::PortUnavailable);
        // Two failing ports: the first one's status, whichever is the larger.
        QTest::newRow("write, no ack, then gone") << "write"
                                                  << "no ack+gone" << int(tmx9ctl::NotAcknowledged);
        QTest::newRow("write, gone, then no ack") << "write"
                                                  << "gone+no ack" << int(tmx9ctl::PortUnavailable);
    }

    // Three radios receive the same command. Port 1 (and, in two rows, port 2) is made to fail,
    // and the run's status, stderr, --json document and surviving radios are checked.
    void severalPortsOneFailing()
    {
        QFETCH(QString, command);
        QFETCH(QString, failure);
        QFETCH(int, status);
        // Each port by a link of its own, removed when its radio goes: a test beside this one
        // may be given a stopped radio's terminal number again.
        std::unique_ptr<SimRadio> radios[3];
        QStringList ports;
        QStringList arguments{command};
        for (auto &radio : radios) {
            QVERIFY(radio = startRadio());
            QVERIFY(radio->setSettings(someSettings()));
            // Links are named port0, port1 and port2 from the list's size before the append. Any
            // old link is removed first, since QFile::link does not replace an existing file.
            ports << dir_.filePath(QStringLiteral("port%1").arg(ports.size()));
            QFile::remove(ports.last());
            QVERIFY(QFile::link(radio->slavePath(), ports.last()));
            arguments << "--port" << ports.last();
        }
        // Stops a radio and removes its link, so that port's path no longer exists for tmx9ctl.
        const auto stop = [&](int i) {
            radios[i]->stop();
            QFile::remove(ports.at(i));
        };
        SimRadio &bad = *radios[1];
        const QString badPath = ports.at(1);
        // section('+', 1) is empty when there is no '+', so rows with one failure have no
        // third-port failure. The next line keeps only the part before '+'.
        const QString alsoFailing = failure.section('+', 1); // the third port's failure
        failure = failure.section('+', 0, 0);
        if (alsoFailing == QLatin1String("gone"))
            stop(2);
        if (failure == QLatin1String("no ack") || alsoFailing == QLatin1String("no ack")) {
            Faults faults;
            faults.noAck = true;
            (failure == QLatin1String("no ack") ? bad : *radios[2]).setFaults(faults);
        }
        if (failure == QLatin1String("gone")) {
            stop(1);
        } else if (failure != QLatin1String("no ack")) {
            // Keeps its own current channel and channel 5 frequency, whatever it is sent.
            connect(&bad, &SimRadio::writeApplied, &bad, [&bad](int start) {
                tmx9sim::RadioState state = bad.state();
                // start tells which write fired. At 7 register 13 gets "5"; otherwise the other
                // register gets "4000000". These values are what the mismatch checks below expect
                // back as currentChannel "5" and frequencies[5] "400.0000".
                state.write(start == 7 ? 13 : 0x80 + 5 * 7, start == 7 ? "5" : "4000000");
                bad.setState(state);
            });
        }
        // Only write takes a profile file; read and default are given the ports alone.
        if (command == QLatin1String("write"))
            arguments << profileFile(tmx9::defaultSettings());

        const CtlResult result = ctl(arguments);
        QVERIFY2(result.status == status, qPrintable(result.text()));
        // One stderr line per failing port: one, or two in the rows that fail a second port.
        QCOMPARE(result.errLines().size(), alsoFailing.isEmpty() ? 1 : 2);
        // Port 1's line comes first even when port 2 fails too, since ports report in order.
        QVERIFY(result.err.startsWith(badPath + ": "));
        if (!alsoFailing.isEmpty())
            return;

        // The same run as one document: each radio in port order, with what its line says.
        const CtlResult json = ctl(arguments + QStringList{"--json"});
        QVERIFY2(json.status == status, qPrintable(json.text()));
        QVERIFY(json.err.contains(result.errLines().constFirst()));
        // The "radios" array has one object per port, in port order.
        const QJsonArray objects = QJsonDocument::fromJson(json.out.toUtf8())["radios"].toArray();
        QCOMPARE(objects.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QJsonObject radio = objects[i].toObject();
            const bool isBad = i == 1;
            QCOMPARE(radio["port"].toString(), ports.at(i));
            QCOMPARE(radio["status"].toInt(), isBad ? status : 0);
            QCOMPARE(radio["statusWord"].toString(), tmx9ctl::statusWord(isBad ? status : 0));
            if (isBad)
                QCOMPARE(ports.at(i) + ": " + radio["message"].toString(),
                         result.errLines().constFirst());
            const bool gone = isBad && failure == QLatin1String("gone");
            // baud is null only for a stopped radio's port.
            QCOMPARE(radio["baud"].isNull(), gone);
            if (command == QLatin1String("read")) {
                // A read carries a configuration with a serial number for every port that could
                // still be reached.
                QCOMPARE(radio["configuration"]["serialNumber"].isString(), !gone);
                continue;
            }
            // A backup is made even on the port that then gives no ack; only a port that is gone
            // has none.
            QVERIFY(gone ? radio["backupFile"].isNull()
                         : QFileInfo::exists(radio["backupFile"].toString()));
            QCOMPARE(radio["acknowledged"].toBool(),
                     !gone && !(isBad && failure == QLatin1String("no ack")));
            // In every row, only the failing port is unverified.
            QCOMPARE(radio["verified"].toBool(), !isBad);
            // A verify mismatch lists two differences, currentChannel and frequencies[5]; other
            // rows list none.
            QCOMPARE(radio["differences"].toArray().size(),
                     isBad && status == tmx9ctl::VerifyMismatch ? 2 : 0);
        }
        if (status == tmx9ctl::VerifyMismatch)
            QCOMPARE(objects[1]["differences"][1].toObject(),
                     (QJsonObject{{"key", "frequencies[5]"},
                                  {"profile", "459.0500"},
                                  {"radio", "400.0000"}}));

        if (command == QLatin1String("read")) {
            // Text output for a read: "Port  " appears once for each of the two readable radios.
            QCOMPARE(result.out.count("Port  "), 2);
            return;
        }
        if (status == tmx9ctl::VerifyMismatch)
            QVERIFY(result.err.contains("currentChannel: wrote \"0\", radio reports \"5\"; "
                                        "frequencies[5] (channel 5): wrote \"459.0500\", radio "
                                        "reports \"400.0000\""));
        // Only the two good ports get a success line; the failing port's line is on stderr alone.
        QCOMPARE(result.outWithoutBackups(),
                 ports.at(0) + ": written, acknowledged and verified\n" + ports.at(2) +
                     ": written, acknowledged and verified\n");
        // Port 2 still received the default settings, although port 1 failed before it.
        QCOMPARE(planBytes(radios[2]->settings()), planBytes(tmx9::defaultSettings()));
    }

    // Many ports under a memory limit, down to about what loading the program takes: tmx9ctl
    // neither crashes nor hangs, and reports each port once.
    void manyPortsUnderAMemoryLimit_data()
    {
        // ulimit -v takes KiB, so 300000 is about 300 MB of address space.
        QTest::addColumn<int>("limitKiB");
        QTest::newRow("300 MB") << 300000;
        QTest::newRow("90 MB") << 90000;
        QTest::newRow("65 MB") << 65000;
    }

    void manyPortsUnderAMemoryLimit()
    {
#ifdef __SANITIZE_ADDRESS__
        QSKIP("the address sanitizer reserves more address space than the limit leaves");
#endif
        QFETCH(int, limitKiB);
        auto radio = startRadio();
        QVERIFY(radio);
        // One real radio and 300 paths that cannot open, so the run must report 301 ports.
        QStringList ports{radio->slavePath()};
        for (int n = 0; n < 300; ++n)
            ports << QStringLiteral("/nonexistent/p%1").arg(n);
        // bash sets the address-space cap and then execs tmx9ctl in its place. The first argument
        // after the script becomes $0 (TMX9CTL) and the rest become "$@".
        QStringList arguments{"-c",
                              QStringLiteral("ulimit -v %1; exec \"$0\" \"$@\"").arg(limitKiB),
                              TMX9CTL, "default", "--no-backup"};
        for (const QString &port : ports)
            arguments << "--port" << port;
        QProcess ctl;
        ctl.start("bash", arguments);
        // Waits up to 120 seconds, so a hang fails the test instead of blocking it.
        QTRY_VERIFY_WITH_TIMEOUT(ctl.state() == QProcess::NotRunning, 120000);
        const QString all =
            QString::fromUtf8(ctl.readAllStandardOutput() + ctl.readAllStandardError());
        // A normal exit rules out a crash. The code must be nonzero, since the 300 missing ports
        // fail.
        QVERIFY2(ctl.exitStatus() == QProcess::NormalExit && ctl.exitCode() != 0, qPrintable(all));
        // Qt's warning for a thread it cannot create names QThread::start; threads refused under
        // the cap must be handled without that warning reaching the output.
        QVERIFY(!all.contains("QThread::start"));
        // Multiline anchors make each match a line that starts with the escaped port path, so
        // every port must have exactly one such line.
        for (const QString &port : ports)
            QCOMPARE(all.count(QRegularExpression("^" + QRegularExpression::escape(port) + ": ",
                                                  QRegularExpression::MultilineOption)),
                     1);
    }

    // The fleet reports every port once and in order; a port whose thread the system refuses
    // waits for a running one to end, and fails only when none runs.
    void fleetReportsEveryPortInOrder_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QVector<int>>("refused"); // which starts the system refuses
        QTest::addColumn<QVector<int>>("failing"); // which ports then fail
        QTest::newRow("many ports") << 200 << QVector<int>{} << QVector<int>{};
        // Attempt 0 is port 0's, refused with nothing yet running, so it fails at once. Ports
        // refused at later attempts wait for a running thread to end, then start.
        QTest::newRow("some threads refused") << 10 << QVector<int>{0, 4, 9} << QVector<int>{0};
        QTest::newRow("every thread refused")
            << 3 << QVector<int>{0, 1, 2} << QVector<int>{0, 1, 2};
        // Port 1 waits for port 0, then is refused again with none running.
        QTest::newRow("refused again once none runs")
            << 3 << QVector<int>{1, 2, 3} << QVector<int>{1, 2};
    }

    // Drives forEachPort with a stub job and a start function that refuses chosen attempts, with
    // no radios. It checks the order of reports and which ports come back PortUnavailable.
    void fleetReportsEveryPortInOrder()
    {
        QFETCH(int, count);
        QFETCH(QVector<int>, refused);
        QFETCH(QVector<int>, failing);
        QStringList ports;
        for (int i = 0; i < count; ++i)
            ports << QString::number(i);
        // The job returns its tag as the message; the check below expects that tag to be the
        // port's own name.
        const auto job = [&](const QString &, const QString &tag) {
            QThread::msleep(2); // long enough for the threads to overlap
            tmx9ctl::PortResult result;
            result.outcome.message = tag;
            return result;
        };
        // Counts every start call, retries included, so the refused list names attempts and not
        // ports.
        int attempt = 0;
        const auto start = [&](QThread &thread) {
            // A refused attempt never calls startThread but still advances the attempt count.
            return !refused.contains(attempt++) && tmx9ctl::startThread(thread);
        };
        QStringList reported;
        QStringList wrong;
        tmx9ctl::forEachPort(
            ports, job,
            [&](const QString &port, const tmx9ctl::PortResult &result) {
                reported << port;
                // A port listed as failing must report PortUnavailable; any other port must report
                // its own tag.
                const bool failed = failing.contains(port.toInt());
                if (failed != (result.outcome.status == tmx9ctl::PortUnavailable) ||
                    (!failed && result.outcome.message != port))
                    wrong << port + ": " + result.outcome.message;
            },
            start);
        // Every port is reported once, in the order given, whatever threads were refused.
        QCOMPARE(reported, ports);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    }
};

// The moc include is needed because the Q_OBJECT class is declared in this file.
QTEST_GUILESS_MAIN(CliFleetTest)
#include "tst_cli_fleet.moc"
