// tmx9ctl against simulated radios on pseudo-terminals, run in-process on the test's thread.
#include "backup.h"
#include "ctlrun.h"
#include "exitstatus.h"
#include "fleet.h"
#include "linerecorder.h"
#include "portlist.h"
#include "profile.h"
#include "tmx9ctl.h"
#include "tracefile.h"

#include "describe.h"
#include "frames.h"
#include "pseudoterminal.h"
#include "registers.h"
#include "responses.h"
#include "simoptions.h"
#include "simradio.h"
#include "statefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <atomic>
#include <ctime>
#include <memory>

#include <unistd.h>

using tmx9::RadioSettings;
using tmx9sim::Faults;
using tmx9sim::SimRadio;

// Registers Faults with Qt's meta-type system, which QTest::addColumn<Faults> and QFETCH need in
// order to carry fault sets as data-table columns in faults_data and
// replayedTraceReadsAsTheRadio_data.
Q_DECLARE_METATYPE(Faults)

namespace {

// These radios hear any rate: the tests here set rates in profiles without meaning to switch.
std::unique_ptr<SimRadio> startRadio()
{
    // The radio must hear any rate before it starts, so that the first exchange already runs at
    // whatever rate the tool opens the line with.
    auto radio = std::make_unique<SimRadio>();
    radio->setAnyBaud(true);
    // A radio that fails to start gives null rather than a half-started object. Every caller
    // checks the pointer with QVERIFY before using it.
    return radio->start() ? std::move(radio) : nullptr;
}

RadioSettings someSettings()
{
    // The trailing empty braces are the frequency list, filled below. The other fields are fixed
    // so that tests comparing against someSettings() know every value in advance.
    RadioSettings s{"FSK", "MAC", "L", "7", "19200", "38400", "enable", "RX", {}};
    // Ten channels, 7.5 apart from 410.0125 and printed with four decimals. Channel 0 is 410.0125,
    // channel 5 is 447.5125 and channel 9 is 477.5125.
    for (int channel = 0; channel < 10; ++channel)
        s.frequencies << QString::number(410.0125 + 7.5 * channel, 'f', 4);
    return s;
}

// Every setting, as the bytes that would write it: equal bytes, equal settings.
QByteArray planBytes(const RadioSettings &settings)
{
    // Concatenates the bytes of every step of the write plan. Two settings therefore compare equal
    // here exactly when a write of either would send the same bytes.
    QByteArray bytes;
    for (const tmx9::PlanStep &step : tmx9::writeConfigPlan(settings))
        bytes += step.bytes;
    return bytes;
}

} // namespace

// QTest runs each private slot below as a test, in declaration order, and feeds each slot the rows
// of the matching _data slot. dir_ is one temporary folder shared by every test for profiles,
// traces, logs and the backups that writes make.
class CliRadioTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    QString profileFile(const RadioSettings &settings)
    {
        // Always the same name, profile.json. Each call overwrites the file, so a path returned
        // earlier now holds the newest profile.
        return file("profile.json", tmx9::profileJson({settings, {}, {}}));
    }

    QString file(const QString &name, const QByteArray &content)
    {
        QFile f(dir_.filePath(name));
        // Gives an empty path when the file cannot be opened or written. QFile::write returns -1
        // on failure, so empty content still counts as written.
        return f.open(QIODevice::WriteOnly) && f.write(content) >= 0 ? f.fileName() : QString();
    }

private slots:
    void initTestCase()
    {
        // Every path the tests hand to tmx9ctl lives under dir_, so nothing can run without it.
        QVERIFY(dir_.isValid());
        // Backups of what the writes overwrite go here, however the test is run.
        qputenv("XDG_DATA_HOME", dir_.filePath("data").toLocal8Bit());
        // No test may list, let alone open, a port of this machine.
        serialports::setCandidateSource([] { return QStringList(); });
    }

    // Reads one radio to JSON, writes that JSON to a second radio, restores the second from its
    // backup, and writes the JSON back onto the first. Each stage is checked byte for byte.
    void readToJsonAndWriteItBackUnchanged()
    {
        auto source = startRadio();
        auto target = startRadio();
        QVERIFY(source && target);
        // The source gets known settings and a serial number unlike the target's. This shows later
        // that the serial number travels in the JSON but is never written.
        QVERIFY(source->setSettings(someSettings()));
        source->setSerialNumber("AB1234");

        // A clean read exits with status 0 and prints nothing on stderr.
        const CtlResult read = ctl({"read", "--port", source->slavePath(), "--json"});
        QVERIFY2(read.status == 0 && read.err.isEmpty(), qPrintable(read.text()));
        QCOMPARE(QJsonDocument::fromJson(read.out.toUtf8()).object().value("serialNumber"),
                 QJsonValue("AB1234"));
        // The JSON the read printed becomes the profile for the writes below.
        const QString path = file("read.json", read.out.toUtf8());

        // Captured before the write, so that after the restore the target can be compared with
        // what it held at the start.
        const QByteArray targetRecords = target->channelRecords();
        const CtlResult written = ctlTraced({"write", "--port", target->slavePath(), path});
        QVERIFY2(written.status == 0, qPrintable(written.text()));
        // Its rate, 38400, goes last, on its own (this radio hears the link's 115200 as well).
        QCOMPARE(written.outWithoutBackups(),
                 target->slavePath() + ": written, acknowledged and verified; the radio now "
                                       "speaks 38400 baud\n");
        // The target now holds exactly the source's settings, compared through the bytes that
        // would write them.
        QCOMPARE(planBytes(target->settings()), planBytes(someSettings()));
        QCOMPARE(target->serialNumber(), QStringLiteral("SN0001")); // read only

        // What it held before is kept, and puts it back exactly: the radio then reads as the
        // backup, byte for byte, and holds the same channel records.
        QCOMPARE(written.backups().size(), 1);
        // The backup is named after the target's own serial number, not the serial number carried
        // in the profile.
        QVERIFY(written.backups().first().contains("/SN0001-"));
        QFile backup(written.backups().first());
        // The backup's bytes are compared below with a read made after the restore.
        QVERIFY(backup.open(QIODevice::ReadOnly));
        // The backup file is given to write like any other profile.
        const CtlResult restored =
            ctlTraced({"write", "--port", target->slavePath(), written.backups().first()});
        QVERIFY2(restored.status == 0, qPrintable(restored.text()));
        // After the restore, a JSON read of the target is identical to the backup file.
        QCOMPARE(ctl({"read", "--port", target->slavePath(), "--json"}).out.toUtf8(),
                 backup.readAll());
        QCOMPARE(target->channelRecords(), targetRecords);
        // The restore brings back the defaults the target was started with, as the backup recorded
        // them.
        QCOMPARE(planBytes(target->settings()), planBytes(tmx9::defaultSettings()));

        // Back onto the radio it came from: nothing changes.
        const QByteArray block = source->parameterBlock();
        const QByteArray records = source->channelRecords();
        const CtlResult again = ctlTraced({"write", "--port", source->slavePath(), path});
        QVERIFY2(again.status == 0, qPrintable(again.text()));
        QCOMPARE(source->parameterBlock(), block);
        QCOMPARE(source->channelRecords(), records);
    }

    // Fixed seeds, so a failing row reproduces with the same profiles on every run.
    void seededRandomProfilesRoundTrip_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {20240325u, 7u, 1234567u})
            QTest::addRow("seed %u", seed) << seed;
    }

    void seededRandomProfilesRoundTrip()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        // Picks uniformly from the option texts of one field. bounded(n) returns 0 to n-1, so
        // every listed option can come up.
        const auto pick = [&](tmx9::Field field) {
            const QStringList texts = tmx9::optionTexts(field);
            return texts.at(random.bounded(texts.size()));
        };
        // One radio serves all four rounds. Each round's write replaces the previous round's
        // settings, and profileFile replaces the previous profile.json.
        auto radio = startRadio();
        QVERIFY(radio);
        for (int round = 0; round < 4; ++round) {
            RadioSettings s;
            s.airBaud = pick(tmx9::Field::AirBaud);
            // The modulation follows the drawn air rate, so the generated profile never pairs FSK
            // with a LoRa rate. The "FSK with 11000" row of invalidProfileSendsNothing_data shows
            // such a pairing is refused.
            s.modulation = tmx9::airBaudRatesOf("FSK").contains(s.airBaud) ? "FSK" : "LORA";
            s.protocol = pick(tmx9::Field::Protocol);
            s.power = pick(tmx9::Field::Power);
            s.channel = pick(tmx9::Field::Channel);
            s.serialBaud = pick(tmx9::Field::SerialBaud);
            s.repeater = pick(tmx9::Field::Repeater);
            s.workMode = pick(tmx9::Field::WorkMode);
            for (int channel = 0; channel < 10; ++channel)
                s.frequencies << QString::number(200 + random.bounded(3000001) / 1e4, 'f', 4);

            const CtlResult written = ctl({"write", "--port", radio->slavePath(), profileFile(s)});
            QVERIFY2(written.status == 0, qPrintable(written.text()));
            // The write itself must land: the radio's state, encoded as write bytes, equals the
            // random profile.
            QCOMPARE(planBytes(radio->settings()), planBytes(s));
            RadioSettings back;
            const CtlResult read = ctl({"read", "--port", radio->slavePath(), "--json"});
            // readProfile returns its list of problems, so an empty list means the JSON read back
            // parsed cleanly into back.
            QCOMPARE(tmx9::readProfile(read.out.toUtf8(), &back), QStringList());
            QCOMPARE(planBytes(back), planBytes(s));
        }
    }

    void olderRadio_data()
    {
        QTest::addColumn<QString>("airBaud");
        QTest::addColumn<int>("writeStatus");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("readStatus");
        // Each row gives an air rate, the status the write must end with, a text that must appear
        // on stdout or stderr, and the status of the later read.
        QTest::newRow("18000") << "18000" << 0 << "not report them: modulation\n" << 0;
        // It cannot report 6000: not compared, and a read cannot decode it.
        QTest::newRow("6000") << "6000" << 0 << "not report them: modulation, airBaud\n" << 5;
        // The FSK row sends 9600 but the older radio reports 11000, so the write ends with status
        // 7 and names the mismatch.
        QTest::newRow("FSK") << "9600" << 7 << "airBaud: wrote \"9600\", radio reports \"11000\""
                             << 0;
    }

    void olderRadio()
    {
        QFETCH(QString, airBaud);
        QFETCH(int, writeStatus);
        QFETCH(QString, message);
        QFETCH(int, readStatus);
        auto radio = startRadio();
        QVERIFY(radio);
        // Older firmware is set before any exchange, so both the write and the later read see the
        // older radio.
        radio->setFirmware(tmx9sim::Firmware::Old);
        RadioSettings settings = tmx9::defaultSettings();
        settings.airBaud = airBaud;
        // Only the 9600 row is FSK; the other rates are written as LoRa.
        settings.modulation = airBaud == QLatin1String("9600") ? "FSK" : "LORA";

        const CtlResult result =
            ctl({"write", "--port", radio->slavePath(), profileFile(settings)});
        // The message is searched on stdout and stderr together, since a successful write and a
        // failed one report on different streams.
        QVERIFY2(result.status == writeStatus && (result.out + result.err).contains(message),
                 qPrintable(result.text()));
        const CtlResult read = ctl({"read", "--port", radio->slavePath()});
        QCOMPARE(read.status, readStatus);
        // Every row, the FSK one included, must show the note that the older radio reports LoRa
        // only.
        QVERIFY(read.out.contains("LORA (older radio: LoRa only, not reported)"));
    }

    void invalidProfileSendsNothing_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<int>("problems");
        // Every bad profile is derived from a valid default profile by replacing text. Each
        // replacement therefore relies on the default JSON containing the searched string.
        const QByteArray good = tmx9::profileJson({tmx9::defaultSettings(), {}, {}});
        // 600 lies outside the 200.0000 to 500.0000 MHz range, which is one problem.
        QTest::newRow("frequency 600") << QByteArray(good).replace("456.0500", "600") << 1;
        QTest::newRow("FSK with 11000") << QByteArray(good).replace("\"LORA\"", "\"FSK\"") << 1;
        // Two values lower-cased, so two separate problems must be reported, not just the first.
        QTest::newRow("two wrong cases")
            << QByteArray(good).replace("\"TX\"", "\"tx\"").replace("\"H\"", "\"h\"") << 2;
        QTest::newRow("not JSON") << QByteArray("power = H\n") << 1;
        // An empty profile makes the test skip creating the file. The only stderr line is then the
        // cannot-read line, with no problems counted.
        QTest::newRow("no such file") << QByteArray() << 0;
        // One byte over the limit: refused as a whole, without listing problems in its content.
        QTest::newRow("over 1 MiB") << QByteArray(tmx9::kMaxProfileBytes + 1, ' ') << 0;
    }

    void invalidProfileSendsNothing()
    {
        QFETCH(QByteArray, profile);
        QFETCH(int, problems);
        auto first = startRadio();
        auto second = startRadio();
        QVERIFY(first && second);
        const QString path =
            profile.isEmpty() ? dir_.filePath("none.json") : file("bad.json", profile);
        // Created before the run so that it sees every serial-line event tmx9ctl raises while it
        // runs.
        serialports::LineRecorder line;
        const CtlResult result =
            ctl({"write", "--port", first->slavePath(), "--port", second->slavePath(), path});
        QCOMPARE(result.status, int(tmx9ctl::InvalidProfile));
        // One line for each problem, plus the closing line that says nothing was sent.
        QCOMPARE(result.errLines().size(), problems + 1);
        for (const QString &line : result.errLines())
            QVERIFY2(line.startsWith(path + ": "), qPrintable(line));
        // A profile that was read but rejected and a profile that could not be read at all close
        // with different endings.
        QVERIFY(result.err.endsWith("nothing was sent to any radio\n") ||
                result.err.endsWith("cannot read the profile: No such file or directory; "
                                    "nothing was sent\n"));
        // Every line is asked for through the engine, which drains before tmx9ctl returns.
        QVERIFY2(line.events().isEmpty(),
                 qPrintable(serialports::LineRecorder::describe(line.events())));
        // Neither simulated radio saw a single byte.
        QVERIFY(first->traffic().isEmpty() && second->traffic().isEmpty());
    }

    void severalPortsOneFailing_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<int>("status");
        // Rows name the failure of the middle of three ports. After a '+' comes the failure of the
        // third port, which splits into the two parts in severalPortsOneFailing.
        QTest::newRow("write, no ack") << "write"
                                       << "no ack" << int(tmx9ctl::NotAcknowledged);
        QTest::newRow("write, gone") << "write"
                                     << "gone" << int(tmx9ctl::PortUnavailable);
        // The middle radio rewrites two values after each write, so the default write is read back
        // different and fails verification.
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
            // Each port is given through a symlink named port0, port1, port2 in dir_. The test can
            // then make a port vanish by deleting its link.
            ports << dir_.filePath(QStringLiteral("port%1").arg(ports.size()));
            // A link left by an earlier row would make QFile::link fail, so any old one is removed
            // first.
            QFile::remove(ports.last());
            QVERIFY(QFile::link(radio->slavePath(), ports.last()));
            arguments << "--port" << ports.last();
        }
        // Stops the radio and deletes its link, so that port's path no longer leads anywhere.
        const auto stop = [&](int i) {
            radios[i]->stop();
            QFile::remove(ports.at(i));
        };
        SimRadio &bad = *radios[1];
        const QString badPath = ports.at(1);
        // section with index 1 is empty when there is no '+'. For example, "no ack+gone" gives
        // failure "no ack" and alsoFailing "gone", while "gone" alone gives an empty alsoFailing.
        const QString alsoFailing = failure.section('+', 1); // the third port's failure
        failure = failure.section('+', 0, 0);
        if (alsoFailing == QLatin1String("gone"))
            stop(2);
        // A single no-ack fault goes to whichever port the row names as not acknowledging, the
        // middle or the third.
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
                state.write(start == 7 ? 13 : 0x80 + 5 * 7, start == 7 ? "5" : "4000000");
                bad.setState(state);
            });
        }
        // Only write takes a profile; default and read need none.
        if (command == QLatin1String("write"))
            arguments << profileFile(tmx9::defaultSettings());

        // For status, a run with several ports reports the first failing port's status.
        const CtlResult result = ctl(arguments);
        QVERIFY2(result.status == status, qPrintable(result.text()));
        // One stderr line per failing port. The middle port's line comes first, so lines follow
        // port order.
        QCOMPARE(result.errLines().size(), alsoFailing.isEmpty() ? 1 : 2);
        QVERIFY(result.err.startsWith(badPath + ": "));
        // The JSON half repeats the run only for single failures.
        if (!alsoFailing.isEmpty())
            return;

        // The same run as one document: each radio in port order, with what its line says.
        const CtlResult json = ctl(arguments + QStringList{"--json"});
        QVERIFY2(json.status == status, qPrintable(json.text()));
        // --json still writes the failure line to stderr, unchanged.
        QVERIFY(json.err.contains(result.errLines().constFirst()));
        const QJsonArray objects = QJsonDocument::fromJson(json.out.toUtf8())["radios"].toArray();
        QCOMPARE(objects.size(), 3);
        for (int i = 0; i < 3; ++i) {
            const QJsonObject radio = objects[i].toObject();
            const bool isBad = i == 1;
            QCOMPARE(radio["port"].toString(), ports.at(i));
            // statusWord is checked to agree with status, both for failed ports and for the ones
            // that succeeded.
            QCOMPARE(radio["status"].toInt(), isBad ? status : 0);
            QCOMPARE(radio["statusWord"].toString(), tmx9ctl::statusWord(isBad ? status : 0));
            if (isBad)
                QCOMPARE(ports.at(i) + ": " + radio["message"].toString(),
                         result.errLines().constFirst());
            const bool gone = isBad && failure == QLatin1String("gone");
            // Only the stopped radio has no rate in the document; every other port, failed or not,
            // was opened.
            QCOMPARE(radio["baud"].isNull(), gone);
            if (command == QLatin1String("read")) {
                // A read fills configuration for each port it reached; the stopped port has none.
                QCOMPARE(radio["configuration"]["serialNumber"].isString(), !gone);
                continue;
            }
            // Every reachable radio has a backup file on disk, including the one that then did not
            // acknowledge or did not verify, because the backup is made before writing.
            QVERIFY(gone ? radio["backupFile"].isNull()
                         : QFileInfo::exists(radio["backupFile"].toString()));
            // A port is acknowledged unless it was gone or did not acknowledge.
            QCOMPARE(radio["acknowledged"].toBool(),
                     !gone && !(isBad && failure == QLatin1String("no ack")));
            // Verification fails on the middle port for all three kinds of failure.
            QCOMPARE(radio["verified"].toBool(), !isBad);
            // Two differences, currentChannel and frequencies[5], only on the port that failed
            // verification.
            QCOMPARE(radio["differences"].toArray().size(),
                     isBad && status == tmx9ctl::VerifyMismatch ? 2 : 0);
        }
        // The profile side, 459.0500, is the default channel 5 frequency. The radio side comes
        // from the rewrite made at the start of the test.
        if (status == tmx9ctl::VerifyMismatch)
            QCOMPARE(objects[1]["differences"][1].toObject(),
                     (QJsonObject{{"key", "frequencies[5]"},
                                  {"profile", "459.0500"},
                                  {"radio", "400.0000"}}));

        if (command == QLatin1String("read")) {
            // The text report of a read shows two Port headings, one for each radio that answered.
            QCOMPARE(result.out.count("Port  "), 2);
            return;
        }
        // The mismatch line names both differences in a single line: the current channel first,
        // then the frequency.
        if (status == tmx9ctl::VerifyMismatch)
            QVERIFY(result.err.contains("currentChannel: wrote \"0\", radio reports \"5\"; "
                                        "frequencies[5] (channel 5): wrote \"459.0500\", radio "
                                        "reports \"400.0000\""));
        // Stdout lists only the two good ports, in order, once backup lines are removed.
        QCOMPARE(result.outWithoutBackups(),
                 ports.at(0) + ": written, acknowledged and verified\n" + ports.at(2) +
                     ": written, acknowledged and verified\n");
        // The third radio was started with someSettings. Ending at the defaults shows the run went
        // on past the failing middle port.
        QCOMPARE(planBytes(radios[2]->settings()), planBytes(tmx9::defaultSettings()));
    }

    void faults_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Builds a fault set from the defaults with one change applied, so each row names only the
        // fault it adds.
        const auto with = [](auto change) {
            Faults faults;
            change(faults);
            return faults;
        };
        // The silent row expects the 3000 ms answer timeout in its message.
        QTest::newRow("read: silent") << "read" << with([](Faults &f) { f.silent = true; }) << 4
                                      << "no answer within 3000 ms";
        QTest::newRow("read: stray bytes")
            << "read" << with([](Faults &f) { f.strayBytes = "\x55\xAA"; }) << 5
            << "neither the parameter response nor the channel table response";
        QTest::newRow("read: CR LF in the parameters")
            << "read" << with([](Faults &f) { f.crLfInParameters = true; }) << 5
            << "shorter than its length byte (N=69)";
        QTest::newRow("read: CR LF in the table")
            << "read" << with([](Faults &f) { f.crLfInChannelTable = true; }) << 5
            << "holds 5 usable records";
        QTest::newRow("read: line closes mid-answer")
            << "read" << with([](Faults &f) { f.closeAfterBytes = 40; }) << 3
            << "failed during the exchange (the device went away)";
        // Rows with status 0 and an empty message are faults the tool must get past: bad
        // checksums, fragmented answers, a slow pace.
        QTest::newRow("read: bad checksum")
            << "read" << with([](Faults &f) { f.badChecksum = true; }) << 0 << "";
        QTest::newRow("read: fragments") << "read" << with([](Faults &f) {
            f.fragmentBytes = 5;
            f.fragmentGapMs = 1;
        }) << 0 << "";
        QTest::newRow("read: 9600 baud pace")
            << "read" << with([](Faults &f) { f.paceBaud = 9600; }) << 0 << "";
        // The write path itself: without the read that backs a radio up first.
        QTest::newRow("write: silent")
            << "write --no-backup" << with([](Faults &f) { f.silent = true; }) << 6
            << "did not acknowledge";
        // This row does not pass --no-backup, so the backup read runs first and succeeds before
        // the write is left unacknowledged.
        QTest::newRow("write: no ack")
            << "write" << with([](Faults &f) { f.noAck = true; }) << 6 << "did not acknowledge";
        // An acknowledgement 2500 ms late still counts as none, by the expected status 6.
        QTest::newRow("write: ack after the plan")
            << "write" << with([](Faults &f) { f.ackDelayMs = 2500; }) << 6
            << "did not acknowledge";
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
        QTest::newRow("write: stray bytes")
            << "write --no-backup" << with([](Faults &f) { f.strayBytes = "\x55"; }) << 5
            << "acknowledged, but the read-back failed";
        // A radio that cannot be read first is not written: what it holds would be lost unseen.
        QTest::newRow("write, backup: silent")
            << "write" << with([](Faults &f) { f.silent = true; }) << 8
            << "cannot read the radio before writing, so what it holds would be lost unseen: no "
               "answer within 3000 ms";
        // Stray bytes during the backup read of default give status 8, the same refusal as for
        // write.
        QTest::newRow("default, backup: stray bytes")
            << "default" << with([](Faults &f) { f.strayBytes = "\x55"; }) << 8
            << "; nothing was sent to it (--no-backup writes without a backup)";
        // Stray bytes that shift the answer: it decodes, as garbage that could not be written back.
        QTest::newRow("write, backup: stray bytes that decode as garbage")
            << "write" << with([](Faults &f) { f.strayBytes = "$$RJ"; }) << 8
            << "could not be written back, so it would be no backup: a parameter block of 36 "
               "registers, where a radio has at least 68; codes that are none of the options for "
               "protocol, airBaud, serialBaud, repeater, workMode; frequencies outside";
        QTest::newRow("write: fragments") << "write" << with([](Faults &f) {
            f.fragmentBytes = 3;
            f.fragmentGapMs = 2;
        }) << 0 << "";
        // default reaches the write path too, and fails the same way as write when the radio does
        // not acknowledge.
        QTest::newRow("default: no ack")
            << "default" << with([](Faults &f) { f.noAck = true; }) << 6 << "did not acknowledge";
    }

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
        // A command such as "write --no-backup" is split on spaces into separate arguments.
        QStringList arguments = command.split(' ') + QStringList{"--port", path};
        if (command.startsWith("write"))
            arguments << profileFile(someSettings());
        const CtlResult result = ctl(arguments);
        QVERIFY2(result.status == status, qPrintable(result.text()));
        QStringList errLines = result.errLines();
        // --no-backup runs print a notice line first. It is removed so the count below covers only
        // port lines.
        if (command.endsWith("--no-backup"))
            QVERIFY(errLines.takeFirst().startsWith("tmx9ctl: no backup (--no-backup)"));
        // A failing row has exactly one port line; a passing row has none.
        QCOMPARE(errLines.size(), status == 0 ? 0 : 1);
        // The port prefix must appear only when the status is nonzero. An empty message matches
        // any stderr.
        QVERIFY2(errLines.join('\n').startsWith(path + ": ") == (status != 0) &&
                     result.err.contains(message),
                 qPrintable(result.err));
        // When the backup read fails, the radio received one line only, so nothing was written to
        // it.
        if (status == tmx9ctl::BackupFailed)
            QCOMPARE(radio->receivedLines().size(), 1); // the read request, nothing else
    }

    // A peer that answers the read request with bytes but never a line end, as a radio at
    // another rate does: it answered, but nothing could be recognised.
    void unterminatedAnswer_data()
    {
        QTest::addColumn<QByteArray>("answer");
        QTest::addColumn<int>("status");
        // Every row answers with bytes that never end in a line feed. A silent peer is status 4;
        // any answered but unrecognised bytes are status 5.
        QTest::newRow("garbled bytes") << QByteArray("\x55\xAA\x13\xF0") << 5;
        QTest::newRow("the start of a response") << QByteArray("$$RJ\x45\x00\x45") << 5;
        QTest::newRow("CR without LF") << QByteArray("\x13\r\x13\r") << 5;
        QTest::newRow("nothing") << QByteArray() << 4;
    }

    void unterminatedAnswer()
    {
        QFETCH(QByteArray, answer);
        QFETCH(int, status);
        // A bare pseudo-terminal stands in for the radio, so the test chooses exactly what comes
        // back.
        tmx9sim::PseudoTerminal peer;
        QVERIFY(peer.open());
        // The peer answers on any chunk that contains a line end, that is the read request. An
        // empty answer keeps the peer silent.
        connect(&peer, &tmx9sim::PseudoTerminal::received, &peer, [&](const QByteArray &chunk) {
            if (chunk.contains('\n') && !answer.isEmpty())
                peer.write(answer);
        });
        const CtlResult result = ctl({"read", "--port", peer.slavePath()});
        QVERIFY2(result.status == status, qPrintable(result.text()));
    }

    void traceHoldsBothDirections()
    {
        auto radio = startRadio();
        QVERIFY(radio);
        // A full write with --trace. Its file must record every line in both directions.
        const QString trace = dir_.filePath("trace.txt");
        QCOMPARE(ctl({"write", "--trace", trace, "--port", radio->slavePath(),
                      profileFile(someSettings())})
                     .status,
                 0);
        const QStringList text = testtrace::lines(trace);
        QVERIFY(!text.isEmpty());
        // The trace opens with the command line and ends with the exit status.
        QVERIFY(text.first().startsWith("-- tmx9ctl write --trace"));
        QCOMPARE(text.last(), QStringLiteral("-- exit status 0"));

        QList<QByteArray> sent;
        QStringList sentWhat, receivedWhat;
        qint64 last = 0;
        for (const QString &entry : text) {
            // Pass markers are kept, cut at the colon, among the sent summaries. This places them
            // in the expected sequence at the point where each pass starts.
            if (entry.startsWith("-- first pass") || entry.startsWith("-- second pass"))
                sentWhat << entry.section(':', 0, 0);
            if (entry.startsWith("-- "))
                continue;
            const auto traffic = tmx9::parseTraceLine(entry);
            // Every non-note line must parse, carry a summary and have a timestamp no earlier than
            // the line before.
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
        QList<QByteArray> arrived;
        // The radio's received lines lack their CR LF, so it is added back. The trace's sent bytes
        // must then equal what arrived, one for one and in order.
        for (const auto &entry : radio->receivedLines())
            arrived << entry.bytes + "\r\n";
        QCOMPARE(sent, arrived);
        // The profile's serial rate, 38400, is not the link's: it goes in a pass of its own.
        QCOMPARE(sentWhat,
                 (QStringList{"read request", "-- first pass", "parameter frame", "parameter frame",
                              "channel table frame", "channel table frame", "SET AIRBT 19200",
                              "SET FSK", "SET FSK", "read request", "-- second pass",
                              "parameter frame", "parameter frame", "read request"}));
        // Six of the radio's answers are write acknowledgements.
        QCOMPARE(receivedWhat.count("write ack"), 6);
        RadioSettings first = someSettings();
        first.serialBaud = "115200";
        // Index 1 is the first parameter frame, after the read request at index 0. It carries the
        // link's 115200, so the radio keeps listening at the rate of the link.
        QCOMPARE(sent.at(1).toHex(), tmx9::parameterFrameHex(first).toLatin1().toLower());
        // Index 9 is the second pass's first parameter frame: request, four frames, three SET
        // lines and a request come before it. It carries the profile's own rate.
        QCOMPARE(sent.at(9).toHex(), tmx9::parameterFrameHex(someSettings()).toLatin1().toLower());
        // The first answer is the read that backs the radio up, before anything is written.
        QCOMPARE(receivedWhat.mid(0, 2),
                 (QStringList{"parameter response N=69", "channel table response"}));
        // The last two answers are the read-back after the write, the same pair as the backup
        // read.
        QCOMPARE(receivedWhat.mid(receivedWhat.size() - 2),
                 (QStringList{"parameter response N=69", "channel table response"}));
    }

    void checkWritesNothing_data()
    {
        QTest::addColumn<QString>("second"); // how the second of two radios differs
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        // These are the second port's expected lines. They appear on stdout when the status is 0
        // and on stderr otherwise.
        QTest::addColumn<QStringList>("lines"); // the second port's, without the port
        QTest::newRow("both match")
            << "" << QStringList{} << 0 << QStringList{"matches the profile"};
        QTest::newRow("two fields differ")
            << "power, channel 5" << QStringList{} << int(tmx9ctl::VerifyMismatch)
            << QStringList{"power: profile \"L\", radio reports \"H\"",
                           "frequencies[5] (channel 5): profile \"447.5125\", radio reports "
                           "\"459.0500\""};
        QTest::newRow("older radio")
            << "older" << QStringList{} << 0
            << QStringList{"matches the profile; not checked, an older radio does not report "
                           "them: modulation"};
        // With --baud auto the tool finds a radio that hears only 19200. Check then reports the
        // serial-rate difference.
        QTest::newRow("auto: a radio at 19200")
            << "19200" << QStringList{"--baud", "auto"} << int(tmx9ctl::VerifyMismatch)
            << QStringList{"serialBaud: profile \"115200\", radio reports \"19200\""};
        QTest::newRow("unreadable profile")
            << "no profile" << QStringList{} << int(tmx9ctl::InvalidProfile) << QStringList{};
    }

    void checkWritesNothing()
    {
        QFETCH(QString, second);
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QStringList, lines);
        // Both radios are first set to this profile, so a radio matches unless its row changes it.
        RadioSettings profile = tmx9::defaultSettings();
        profile.power = "L";
        profile.channel = "7";
        profile.frequencies[5] = "447.5125";
        std::unique_ptr<SimRadio> radios[2];
        for (auto &radio : radios) {
            QVERIFY(radio = startRadio());
            QVERIFY(radio->setSettings(profile));
        }
        SimRadio &other = *radios[1];
        // Back to the defaults, then the current channel is set back to 7, so only power and the
        // channel 5 frequency differ from the profile.
        if (second == "power, channel 5") {
            QVERIFY(other.setSettings(tmx9::defaultSettings()));
            tmx9sim::RadioState state = other.state();
            state.write(13, "7"); // the same channel
            other.setState(state);
        } else if (second == "older") {
            other.setFirmware(tmx9sim::Firmware::Old);
        } else if (second == "19200") {
            RadioSettings at19200 = profile;
            at19200.serialBaud = "19200";
            QVERIFY(other.setSettings(at19200));
            // Now the radio hears only its own rate, 19200, which the tool has to find with --baud
            // auto.
            other.setAnyBaud(false);
        }
        const QString path = second == "no profile"
                                 ? dir_.filePath("none.json")
                                 : file("check.json", tmx9::profileJson({profile, {}, {}}));
        const CtlResult result = ctl(QStringList{"check", "--port", radios[0]->slavePath(),
                                                 "--port", other.slavePath(), path} +
                                     options);
        QVERIFY2(result.status == status, qPrintable(result.text()));
        QStringList expected = lines;
        // The "^" pattern matches at the start of each string, so every expected line gets the
        // second port's path in front.
        expected.replaceInStrings(QRegularExpression("^"), other.slavePath() + ": ");
        if (status == int(tmx9ctl::InvalidProfile)) {
            QCOMPARE(result.err, path + ": cannot read the profile: No such file or directory; "
                                        "no radio was read\n");
        } else {
            const QString first = radios[0]->slavePath() + ": matches the profile\n";
            // The first radio always matches and is reported on stdout. The second radio's lines
            // are on stdout only when the run passed.
            QCOMPARE(result.out, status == 0 ? first + expected.join('\n') + '\n' : first);
            QCOMPARE(result.errLines(), status == 0 ? QStringList() : expected);
        }
        // check never sends a write frame, whatever the outcome.
        for (const auto &radio : radios)
            QCOMPARE(radio->writeFrames(), 0);
    }

    // A radio made from a trace reads as the radio that was traced, from the same bytes; a write
    // then takes effect and later reads come from its state.
    void replayedTraceReadsAsTheRadio_data()
    {
        QTest::addColumn<bool>("old");
        QTest::addColumn<QByteArray>("registers"); // register, value pairs
        QTest::addColumn<QByteArray>("channels");  // the channel table; empty: the default
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<bool>("channelTableFirst");
        QTest::addColumn<int>("ports");
        QTest::addColumn<bool>("crLfLater"); // in both radios' responses, once traced
        QByteArray ownChannels;
        // One record per table entry, the digits of 2301250 + 98765 × record. Record 0 is 2301250
        // and record 1 is 2400015.
        for (int record = 0; record < tmx9::kTableRecords; ++record)
            ownChannels += QByteArray::number(2301250 + 98765 * record);
        Faults badChecksum;
        badChecksum.badChecksum = true;
        const QByteArray unshowable{"\x0e\x7a\x0f\x3f\x08\x55\x41\x39\x07\x00", 10};
        QTest::newRow("older radio, channels of its own")
            << true << QByteArray() << ownChannels << Faults() << false << 1 << false;
        QTest::newRow("codes the window cannot show")
            << false << unshowable << QByteArray() << Faults() << false << 1 << false;
        QTest::newRow("wrong checksums, channel table first")
            << true << QByteArray() << ownChannels << badChecksum << true << 1 << false;
        QTest::newRow("two ports")
            << false << unshowable << ownChannels << Faults() << false << 2 << false;
        // The last row turns on CR LF faults only after the trace is made, so the replay must
        // reproduce a faulty answer from its own state.
        QTest::newRow("a fault while replaying")
            << false << unshowable << ownChannels << Faults() << false << 1 << true;
    }

    void replayedTraceReadsAsTheRadio()
    {
        QFETCH(bool, old);
        QFETCH(QByteArray, registers);
        QFETCH(QByteArray, channels);
        QFETCH(Faults, faults);
        QFETCH(bool, channelTableFirst);
        QFETCH(int, ports);
        QFETCH(bool, crLfLater);
        std::vector<std::unique_ptr<SimRadio>> traced;
        QStringList readAll{"read", "--trace", dir_.filePath("recorded.txt")};
        // Each traced radio gets the row's firmware, registers, channels and faults, and a serial
        // number PORT0, PORT1, so the radio that the replay became can be found by serial number.
        for (int port = 0; port < ports; ++port) {
            traced.push_back(startRadio());
            SimRadio &radio = *traced.back();
            radio.setFirmware(old ? tmx9sim::Firmware::Old : tmx9sim::Firmware::New);
            QByteArray block = radio.parameterBlock();
            // The register bytes are read as pairs, index then value. A trailing odd byte is
            // ignored.
            for (int i = 0; i + 1 < registers.size(); i += 2)
                block[int(registers[i])] = registers[i + 1];
            radio.setParameterBlock(block);
            QVERIFY(channels.isEmpty() || radio.setChannelRecords(channels));
            radio.setSerialNumber(QStringLiteral("PORT%1").arg(port));
            radio.setFaults(faults);
            radio.setChannelTableFirst(channelTableFirst);
            readAll << "--port" << radio.slavePath();
        }
        // Only the trace file this read leaves behind matters. Rows with bad checksums or other
        // faults may fail the read itself.
        ctl(readAll);

        // The replayed radio is built from the trace and also saves its state to saved.json. That
        // state is compared below with the traced radio.
        tmx9sim::SimOptions options;
        options.replayPath = dir_.filePath("recorded.txt");
        options.statePath = dir_.filePath("saved.json");
        SimRadio replayed;
        replayed.setAnyBaud(true);
        QString error;
        QVERIFY2(tmx9sim::applySimOptions(options, replayed, &error), qPrintable(error));
        QVERIFY(replayed.start());
        // With two ports, the test does not fix which port's reads the replay took. The serial
        // number identifies the source.
        const auto source = std::find_if(traced.begin(), traced.end(), [&](const auto &radio) {
            return radio->serialNumber() == replayed.serialNumber();
        });
        QVERIFY(source != traced.end());
        tmx9sim::RadioState saved;
        QVERIFY(tmx9sim::loadStateFile(options.statePath, &saved, &error));
        QCOMPARE(saved.parameterBlock(), (*source)->parameterBlock());
        QCOMPARE(saved.channelRecords(), (*source)->channelRecords());

        // The trace alone reads as the radio did, with no port opened.
        const QString tracedPort = (*source)->slavePath();
        const CtlResult direct = ctl({"read", "--port", tracedPort, "--json"});
        const QStringList fromTrace{"read", "--from-trace", dir_.filePath("recorded.txt"),
                                    "--json"};
        // --from-trace with the traced port must print exactly what a live read of that port
        // prints.
        QCOMPARE(ctl(fromTrace + QStringList{"--port", tracedPort}).text(), direct.text());
        // Without --port, a trace of one port reads as that port. A trace of several ports is a
        // usage error.
        const CtlResult anyPort = ctl(fromTrace);
        if (ports == 1)
            QCOMPARE(anyPort.text(), direct.text());
        else
            QVERIFY2(anyPort.status == tmx9ctl::UsageError &&
                         anyPort.err.contains("holds reads of several ports: "),
                     qPrintable(anyPort.text()));

        if (crLfLater) {
            Faults crLf;
            // Both the traced radio and its replay get the same faults, so their answers stay
            // comparable.
            crLf.crLfInParameters = crLf.crLfInChannelTable = true;
            (*source)->setFaults(crLf);
            replayed.setFaults(crLf);
        }
        // Each read is traced to its own file. The port path is replaced by PORT so that two
        // different terminals give comparable text.
        const auto readTraced = [&](SimRadio &radio, const QString &trace) {
            CtlResult result = ctl({"read", "--trace", trace, "--port", radio.slavePath()});
            result.out.replace(radio.slavePath(), "PORT");
            result.err.replace(radio.slavePath(), "PORT");
            return result;
        };
        const CtlResult original = readTraced(**source, dir_.filePath("original.txt"));
        const CtlResult replay = readTraced(replayed, dir_.filePath("replay.txt"));
        // Same report and same bytes from the radio, whether they come from the original radio or
        // from its replay.
        QCOMPARE(replay.text(), original.text());
        const QList<QByteArray> received =
            testtrace::bytesOf(dir_.filePath("replay.txt"), tmx9::Direction::FromRadio);
        QCOMPARE(received,
                 testtrace::bytesOf(dir_.filePath("original.txt"), tmx9::Direction::FromRadio));

        // Faults are cleared so the write below goes through.
        replayed.setFaults(Faults());
        RadioSettings other = someSettings();
        other.serialBaud = "115200"; // a new rate is a write of its own
        // Codes that are none of the options would be no backup: written without one.
        ctl({"write", "--no-backup", "--port", replayed.slavePath(), profileFile(other)});
        // The replay accepted the write: its channel table differs from the source's now.
        QVERIFY(replayed.channelRecords() != (*source)->channelRecords());
        readTraced(replayed, dir_.filePath("after.txt"));
        const QList<QByteArray> after =
            testtrace::bytesOf(dir_.filePath("after.txt"), tmx9::Direction::FromRadio);
        // Later reads answer from the replayed radio's state after the write, not from the
        // recorded bytes.
        QVERIFY(after.contains(tmx9sim::parameterResponse(replayed.parameterBlock())));
        QVERIFY(after.contains(tmx9sim::channelTableResponse(replayed.channelRecords())));

        // An option that changes the radio ends the recording before the first read.
        options.serialNumber = "OTHER1";
        // Same trace and state file, but with a new serial number.
        SimRadio renamed;
        renamed.setAnyBaud(true);
        QVERIFY(tmx9sim::applySimOptions(options, renamed, &error) && renamed.start());
        readTraced(renamed, dir_.filePath("renamed.txt"));
        // Its answer is built from its own parameter block, which holds the new serial number.
        QVERIFY(testtrace::bytesOf(dir_.filePath("renamed.txt"), tmx9::Direction::FromRadio)
                    .contains(tmx9sim::parameterResponse(renamed.parameterBlock())));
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
        // DIR is replaced in backups() by a temporary folder made afresh for each row.
        const QString b = "DIR/b";
        const QStringList dirB{"--backup-dir", b};
        // Each row's name carries the zone, so the two passes of the loop give distinct row names.
        const auto row = [](const char *name, const char *tz) -> QTestData & {
            return QTest::newRow(qPrintable(QStringLiteral("%1, TZ=%2").arg(name, tz)));
        };
        for (const char *tz : {"UTC", "Asia/Tokyo"}) {
            const QStringList env{QStringLiteral("TZ=") + tz};
            row("the user's folder", tz) << "default" << QStringList{} << "XDG"
                                         << "SN0001"
                                         << "" << env << 1 << 0 << 1 << 1;
            row("--backup-dir", tz) << "default" << dirB << b << "SN0001"
                                    << "" << env << 1 << 0 << 1 << 1;
            row("--baud auto: the search read it", tz)
                << "default" << dirB + QStringList{"--baud", "auto"} << b << "SN0001"
                << "" << env << 1 << 0 << 1 << 1;
            // DIR/file is a regular file made in backups(), so no folder can be created beneath
            // it. The tool stops after the read, with no backup.
            row("no folder can be made", tz)
                << "default" << QStringList{"--backup-dir", "DIR/file/b"} << "DIR/file/b"
                << "SN0001"
                << "" << env << 1 << int(tmx9ctl::BackupFailed) << 0 << 1;
            // --no-backup sends no read before writing, so reads is 0, and no backup file appears.
            row("--no-backup", tz) << "default" << QStringList{"--no-backup"} << "XDG"
                                   << "SN0001"
                                   << "" << env << 1 << 0 << 0 << 0;
            row("the newest 20 are kept", tz)
                << "default" << dirB << b << "SN0001"
                << "25 2026" << env << 1 << 0 << tmx9::kKeptBackups << 1;
            // Order is the store's count, never the clock: the new one is the newest.
            row("backups dated ahead of the clock", tz)
                << "default" << dirB << b << "SN0001"
                << "20 2099" << env << 1 << 0 << tmx9::kKeptBackups << 1;
            // The radio's oldest backup is given as the profile. It must survive even though it
            // would otherwise be deleted to keep the newest 20.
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
            // Radios with an empty serial number must not share backups with files made for
            // "no-serial-number".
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
            // HOME set to / or empty with XDG_DATA_HOME unset: no folder can be chosen, so the
            // status is BackupFailed after one read.
            row("HOME is /", tz) << "default" << QStringList{} << ""
                                 << "SN0001"
                                 << "" << env + QStringList{"HOME=/", "XDG_DATA_HOME"} << 1
                                 << int(tmx9ctl::BackupFailed) << 0 << 1;
            row("HOME is empty", tz) << "default" << QStringList{} << ""
                                     << "SN0001"
                                     << "" << env + QStringList{"HOME=", "XDG_DATA_HOME"} << 1
                                     << int(tmx9ctl::BackupFailed) << 0 << 1;
            // A relative XDG_DATA_HOME is ignored in favour of HOME's .local/share.
            row("a relative XDG_DATA_HOME is ignored", tz)
                << "default" << QStringList{} << "DIR/home/.local/share/tmx9-config/backups"
                << "SN0001"
                << "" << env + QStringList{"HOME=DIR/home", "XDG_DATA_HOME=rel"} << 1 << 0 << 1
                << 1;
        }
    }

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
        // A new folder for each row, so rows never see one another's backups.
        QTemporaryDir dir;
        // The regular file that "no folder can be made" places a folder name under, and the target
        // of the strays row's link.
        QFile(dir.filePath("file")).open(QIODevice::WriteOnly);
        const auto inDir = [&](QString text) {
            return text.replace(QRegularExpression("^DIR"), dir.path());
        };
        options.replaceInStrings(QRegularExpression("^DIR"), dir.path());
        // "XDG" stands for the data folder set in initTestCase, shared by every test in this run.
        folder = folder == "XDG"
                     ? QString::fromLocal8Bit(qgetenv("XDG_DATA_HOME")) + "/tmx9-config/backups"
                     : inDir(folder);

        // The environment of the row, put back afterwards.
        QVector<std::pair<QByteArray, std::optional<QByteArray>>> saved;
        // Each setting's old value, or the fact that it was unset, is recorded before the row
        // changes it.
        for (const QString &setting : env) {
            const QByteArray name = setting.section('=', 0, 0).toLocal8Bit();
            saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                : std::nullopt});
            if (setting.contains('='))
                qputenv(name, inDir(setting.section('=', 1)).toLocal8Bit());
            else
                qunsetenv(name);
        }
        // tzset makes the C library reread TZ, so the changed zone takes effect inside this
        // process.
        tzset();
        // The guard puts the environment and zone back even when a check below returns early.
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
            const bool strays = words.value(2) == "strays";
            const QString other = strays ? QString() : words.value(2);
            for (int n = 1; n <= words.at(0).toInt(); ++n) {
                // The nth backup is dated January n of the year given by setup, so n can run up to
                // 25 with valid dates.
                const QDateTime when({words.at(1).toInt(), 1, n}, {});
                // The count n in the name orders backups. A file for another serial number, when
                // setup names one, is counted and named separately.
                const QString name = tmx9::backupFileName(other.isNull() ? serial : other, n, when);
                QFile f(QDir(folder).filePath(name));
                QVERIFY(f.open(QIODevice::WriteOnly) && f.write(json) == json.size());
                // Files of another radio must all survive, however many there are.
                if (!other.isNull())
                    mustStay << f.fileName();
                if (n == 1)
                    oldest = f.fileName();
            }
            // The strays are near misses of the next name: counts of the wrong width, a missing
            // count, and suffixes added to the oldest name. None matches the pattern below, so
            // none may be counted or deleted.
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
                mustStay << QDir(folder).filePath(next) << dir.filePath("file");
            }
        }
        // This radio's backups, as the store names them: regular files only.
        const auto backupsOfRadio = [&] {
            // The pattern is the stem, a six-digit count, an eight-digit date, "T", six time
            // digits, milliseconds, "Z" and ".json". Since the count comes first, name order is
            // count order.
            const QRegularExpression ours("^" +
                                          QRegularExpression::escape(tmx9::backupStem(serial)) +
                                          "-[0-9]{6}-[0-9]{8}T[0-9]{6}\\.[0-9]{3}Z\\.json$");
            QStringList files;
            if (folder.isEmpty())
                return files;
            // QDir::Files lists symlinks to files too, so links are excluded explicitly.
            for (const QFileInfo &entry : QDir(folder).entryInfoList(QDir::Files, QDir::Name)) {
                if (ours.match(entry.fileName()).hasMatch() && !entry.isSymLink())
                    files << entry.fileName();
            }
            return files;
        };
        const QStringList before = backupsOfRadio();

        std::vector<std::unique_ptr<SimRadio>> fleet;
        QStringList arguments{command};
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
        // One second of slack on each side, since names carry milliseconds and the clock is read
        // outside the run.
        const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(-1);
        const CtlResult result = ctl(arguments);
        const QDateTime ended = QDateTime::currentDateTimeUtc().addSecs(1);
        QVERIFY2(result.status == status, qPrintable(result.text()));
        if (status == tmx9ctl::BackupFailed && folder.isEmpty())
            QVERIFY2(result.err.contains("no home folder"), qPrintable(result.err));

        const QStringList after = backupsOfRadio();
        // Only the shared XDG folder, with no setup and no --backup-dir, can hold earlier tests'
        // backups. There the count is relative; elsewhere it is absolute.
        QCOMPARE(after.size(), setup.isEmpty() && folder.endsWith("/tmx9-config/backups") &&
                                       !options.contains("--backup-dir")
                                   ? before.size() + kept // this process's own: all kept
                                   : kept);
        // The backups are reported only when the run succeeded and kept some, one for each radio.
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
        // With one radio, the new backup sorts last by name, even past files dated 2099, because
        // the count leads the name.
        if (!result.backups().isEmpty() && radios == 1)
            QCOMPARE(QFileInfo(result.backups().first()).fileName(), after.last());
        // A file may be a link whose presence is judged by isSymLink, so either check is enough.
        for (const QString &file : mustStay)
            QVERIFY2(QFileInfo(file).exists() || QFileInfo(file).isSymLink(), qPrintable(file));
        QCOMPARE(result.err.contains("no backup (--no-backup)"), options.contains("--no-backup"));

        for (const auto &radio : fleet) {
            int requests = 0;
            // Read requests are counted until the first line starting with "$$RJ", which ends the
            // search.
            for (const auto &line : radio->receivedLines()) {
                if (line.bytes.startsWith("$$RJ"))
                    break;
                requests += line.bytes + "\r\n" == tmx9::readRequest();
            }
            QCOMPARE(requests, reads);
            // Any radio of a failed row received at most its read request.
            QCOMPARE(radio->receivedLines().size() > 1, status == 0);
        }
    }

    // What the radio holds, but a profile cannot: shown, saved, and status 5.
    void readFlagsWhatAProfileCannotHold_data()
    {
        QTest::addColumn<int>("record"); // the channel record changed, -1: none
        QTest::addColumn<QByteArray>("digits");
        QTest::addColumn<QString>("message");
        QTest::newRow("a negative frequency")
            << 3 << QByteArray("-454050")
            << "frequencies outside 200.0000 to 500.0000 MHz for frequencies[3] (channel 3)";
        QTest::newRow("above 500 MHz")
            << 0 << QByteArray("9999999")
            << "frequencies outside 200.0000 to 500.0000 MHz for frequencies[0] (channel 0)";
    }

    void readFlagsWhatAProfileCannotHold()
    {
        QFETCH(int, record);
        QFETCH(QByteArray, digits);
        QFETCH(QString, message);
        auto radio = startRadio();
        QVERIFY(radio);
        QByteArray records = radio->channelRecords();
        // The record's kRecordSize bytes at record × kRecordSize are replaced by the row's digits.
        // Record 3, for example, starts at 3 × kRecordSize.
        records.replace(record * tmx9::kRecordSize, tmx9::kRecordSize, digits);
        QVERIFY(radio->setChannelRecords(records));
        const QString out = dir_.filePath("flagged.json");
        // --out saves the read as a file, which is checked below.
        const CtlResult result = ctl({"read", "--port", radio->slavePath(), "--out", out});
        // The read reports the out-of-range frequency with status Undecodable, naming the channel.
        QVERIFY2(result.status == tmx9ctl::Undecodable && result.err.contains(message),
                 qPrintable(result.text()));
        // The file is written despite the error.
        QVERIFY(QFileInfo::exists(out));
        // The saved file is not a usable profile: check refuses it with InvalidProfile.
        QCOMPARE(ctl({"check", "--port", radio->slavePath(), out}).status,
                 int(tmx9ctl::InvalidProfile));
    }

    void traceThatCannotBeWritten()
    {
        auto radio = startRadio();
        QVERIFY(radio);
        // Writes to /dev/full fail with no space left, so the trace cannot be written while the
        // port opens normally.
        const CtlResult result =
            ctl({"read", "--port", radio->slavePath(), "--trace", "/dev/full"});
        // The read itself still happens and prints its report, but the unwritable trace makes the
        // status UsageError.
        QVERIFY2(result.status == tmx9ctl::UsageError, qPrintable(result.text()));
        QVERIFY(result.out.contains("Serial number"));
        QVERIFY(result.err.startsWith("tmx9ctl: cannot write the trace /dev/full: "));
    }

    // Many ports under a memory limit, down to about what loading the program takes: tmx9ctl
    // neither crashes nor hangs, and reports each port once.
    void manyPortsUnderAMemoryLimit_data()
    {
        QTest::addColumn<int>("limitKiB");
        // ulimit -v takes kibibytes, so 300000 is about 300 MB of address space.
        QTest::newRow("300 MB") << 300000;
        QTest::newRow("90 MB") << 90000;
        QTest::newRow("65 MB") << 65000;
    }

    void manyPortsUnderAMemoryLimit()
    {
#ifdef __SANITIZE_ADDRESS__
        // The sanitizer's reserved address space alone would exceed the limits set here.
        QSKIP("the address sanitizer reserves more address space than the limit leaves");
#endif
        QFETCH(int, limitKiB);
        auto radio = startRadio();
        QVERIFY(radio);
        QStringList ports{radio->slavePath()};
        // One real radio and 300 paths that cannot open.
        for (int n = 0; n < 300; ++n)
            ports << QStringLiteral("/nonexistent/p%1").arg(n);
        // bash sets the limit, then exec replaces itself with tmx9ctl, given as $0 with the rest
        // as "$@". The limit therefore applies to tmx9ctl itself.
        QStringList arguments{"-c",
                              QStringLiteral("ulimit -v %1; exec \"$0\" \"$@\"").arg(limitKiB),
                              TMX9CTL, "default", "--no-backup"};
        for (const QString &port : ports)
            arguments << "--port" << port;
        QProcess ctl;
        ctl.start("bash", arguments);
        // Waits up to 120 seconds for the process to end; a hang fails here.
        QTRY_VERIFY_WITH_TIMEOUT(ctl.state() == QProcess::NotRunning, 120000);
        const QString all =
            QString::fromUtf8(ctl.readAllStandardOutput() + ctl.readAllStandardError());
        // It must end normally, not by a signal. The code is nonzero because the nonexistent ports
        // fail.
        QVERIFY2(ctl.exitStatus() == QProcess::NormalExit && ctl.exitCode() != 0, qPrintable(all));
        // A thread that fails to start under the limit must be handled, without Qt's thread-start
        // warning in the output.
        QVERIFY(!all.contains("QThread::start"));
        // Every port, the real one included, is reported exactly once at the start of a line.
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
        // Refused numbers count start attempts, not ports. Attempt 0 is refused with no thread
        // running, so port 0 fails. Attempts 4 and 9 are refused while others run, so those ports
        // wait, retry and pass.
        QTest::newRow("some threads refused") << 10 << QVector<int>{0, 4, 9} << QVector<int>{0};
        QTest::newRow("every thread refused")
            << 3 << QVector<int>{0, 1, 2} << QVector<int>{0, 1, 2};
        // Port 1 waits for port 0, then is refused again with none running.
        QTest::newRow("refused again once none runs")
            << 3 << QVector<int>{1, 2, 3} << QVector<int>{1, 2};
    }

    void fleetReportsEveryPortInOrder()
    {
        QFETCH(int, count);
        QFETCH(QVector<int>, refused);
        QFETCH(QVector<int>, failing);
        QStringList ports;
        for (int i = 0; i < count; ++i)
            ports << QString::number(i);
        // The job ignores its first argument and returns its tag as the message. A passing port's
        // message must equal its name, so this checks that each job's result reaches its own port.
        const auto job = [&](const QString &, const QString &tag) {
            QThread::msleep(2); // long enough for the threads to overlap
            tmx9ctl::PortResult result;
            result.outcome.message = tag;
            return result;
        };
        int attempt = 0;
        // Each call takes the next attempt number, whether or not it is refused. The count
        // therefore includes retries.
        const auto start = [&](QThread &thread) {
            return !refused.contains(attempt++) && tmx9ctl::startThread(thread);
        };
        QStringList reported;
        QStringList wrong;
        // The report callback records the port order and any port whose status or message is
        // wrong.
        tmx9ctl::forEachPort(
            ports, job,
            [&](const QString &port, const tmx9ctl::PortResult &result) {
                reported << port;
                // A port fails with PortUnavailable exactly when the row lists it as failing.
                const bool failed = failing.contains(port.toInt());
                if (failed != (result.outcome.status == tmx9ctl::PortUnavailable) ||
                    (!failed && result.outcome.message != port))
                    wrong << port + ": " + result.outcome.message;
            },
            start);
        QCOMPARE(reported, ports);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join('\n')));
    }

    void fromTraceRefusals_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // A trace line of a parameter response holding 69 bytes of '1', sent by the radio at a
        // time of 1000000.
        const QByteArray parameters =
            tmx9::formatTraceLine(tmx9::Direction::FromRadio, 1000000,
                                  tmx9sim::parameterResponse(QByteArray(69, '\x31')), "p")
                .toUtf8();
        // A profile given as a log holds no trace lines, so not even a parameter response is
        // found.
        QTest::newRow("a profile") << tmx9::profileJson({tmx9::defaultSettings(), {}, {}}) << 2
                                   << "no complete parameter response from the radio";
        // An opened note and the parameter response, but no channel table response.
        QTest::newRow("no channel table")
            << tmx9::formatTraceNote(tmx9::openedNote("/dev/ttyUSB0", 115200)).toUtf8() + '\n' +
                   parameters + '\n'
            << 2 << "no complete channel table response from the radio";
        QTest::newRow("no such file") << QByteArray() << 2 << "cannot read the log: ";
    }

    void fromTraceRefusals()
    {
        QFETCH(QByteArray, log);
        QFETCH(int, status);
        QFETCH(QString, message);
        // An empty log means the file is not created, which exercises the cannot-read case.
        const QString path = log.isEmpty() ? dir_.filePath("none.txt") : file("log.txt", log);
        const CtlResult result = ctl({"read", "--from-trace", path});
        // Each refusal has status 2 and a message prefixed with the log's path.
        QVERIFY2(result.status == status && result.err.startsWith(path + ": " + message),
                 qPrintable(result.text()));
        // A refused log prints no report.
        QVERIFY(result.out.isEmpty());
    }

    void portsListsOnlyWhatOpens()
    {
        auto radio = startRadio();
        QVERIFY(radio);
        // Not a stopped radio's terminal: a test beside this one may be given its number again.
        const QStringList candidates{radio->slavePath(), "/nonexistent/tty"};
        // The listing sees one openable path and one that cannot open.
        serialports::setCandidateSource([candidates] { return candidates; });
        const CtlResult listed = ctl({"ports"});
        // Reset at once, so later calls, and the read below, list no ports of their own.
        serialports::setCandidateSource([] { return QStringList(); });
        // mid(5) drops "/dev/", leaving the short name the listing prints.
        const QString name = radio->slavePath().mid(5); // "pts/N", as the window lists it
        // Only the path that opens is listed, in short form.
        QCOMPARE(listed.out, name + '\n');
        // The short name is accepted by --port as well.
        QCOMPARE(ctl({"read", "--port", name}).status, 0); // a name is a usable --port

        const CtlResult none = ctl({"ports"});
        // With no candidates, ports succeeds with empty output and explains on stderr.
        QVERIFY(none.status == 0 && none.out.isEmpty());
        QVERIFY(none.err.contains("no serial port can be opened"));
    }

    void usageErrors_data()
    {
        // Every row must be refused as a usage error before any port is touched. In the arguments,
        // P, P//, PROFILE and DIR are placeholders filled in by usageErrors.
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown option") << QStringList{"read", "--port", "P", "--colour"};
        QTest::newRow("no port") << QStringList{"read"};
        QTest::newRow("no profile") << QStringList{"write", "--port", "P"};
        QTest::newRow("json and out") << QStringList{"read", "--port", "P", "--json", "--out", "f"};
        QTest::newRow("out, two ports")
            << QStringList{"read", "--port", "P", "--port", "Q", "--out", "f"};
        QTest::newRow("no-verify for read") << QStringList{"read", "--port", "P", "--no-verify"};
        QTest::newRow("baud 57600") << QStringList{"read", "--port", "P", "--baud", "57600"};
        QTest::newRow("trace unwritable") << QStringList{"read", "--port", "P", "--trace", "/no/t"};
        QTest::newRow("baud Auto") << QStringList{"read", "--port", "P", "--baud", "Auto"};
        QTest::newRow("baud auto, out, two ports")
            << QStringList{"read", "--port", "P", "--port", "Q", "--baud", "auto", "--out", "f"};
        QTest::newRow("a port twice") << QStringList{"default", "--port", "P", "--port", "P"};
        QTest::newRow("detect with a baud rate")
            << QStringList{"detect", "--port", "P", "--baud", "auto"};
        QTest::newRow("detect with out") << QStringList{"detect", "--port", "P", "--out", "f"};
        QTest::newRow("detect, no-verify") << QStringList{"detect", "--port", "P", "--no-verify"};
        QTest::newRow("check, no profile") << QStringList{"check", "--port", "P"};
        QTest::newRow("check, no-verify")
            << QStringList{"check", "--port", "P", "--no-verify", "p.json"};
        QTest::newRow("check, out") << QStringList{"check", "--port", "P", "--out", "f", "p.json"};
        // Nothing may be written over an input, nor sent to a radio as a trace.
        QTest::newRow("trace over the profile")
            << QStringList{"write", "--port", "P", "--trace", "PROFILE", "PROFILE"};
        QTest::newRow("trace over the profile, another spelling")
            << QStringList{"check", "--port", "P", "--trace", "DIR/./profile.json", "PROFILE"};
        QTest::newRow("trace over a hard link of the profile")
            << QStringList{"write", "--port", "P", "--trace", "DIR/hard", "PROFILE"};
        QTest::newRow("trace over a hard link of the log read")
            << QStringList{"read", "--from-trace", "PROFILE", "--trace", "DIR/hard"};
        QTest::newRow("trace to the port") << QStringList{"read", "--port", "P", "--trace", "P"};
        QTest::newRow("out over the trace")
            << QStringList{"read", "--port", "P", "--trace", "DIR/t", "--out", "DIR/t"};
        QTest::newRow("out over the log read")
            << QStringList{"read", "--from-trace", "PROFILE", "--out", "PROFILE"};
        // "P//" becomes the same terminal with a doubled slash after /dev: another spelling of one
        // port.
        QTest::newRow("a port and its alias")
            << QStringList{"default", "--port", "P", "--port", "P//"};
        QTest::newRow("a port and a link to it")
            << QStringList{"default", "--port", "P", "--port", "DIR/link"};
        QTest::newRow("empty port name") << QStringList{"read", "--port", ""};
        QTest::newRow("backup-dir, no-backup")
            << QStringList{"default", "--port", "P", "--backup-dir", "DIR", "--no-backup"};
        QTest::newRow("backup-dir for read")
            << QStringList{"read", "--port", "P", "--backup-dir", "DIR"};
        QTest::newRow("from-trace with a baud rate")
            << QStringList{"read", "--from-trace", "PROFILE", "--baud", "9600"};
        QTest::newRow("from-trace, two ports")
            << QStringList{"read", "--from-trace", "PROFILE", "--port", "A", "--port", "B"};
        QTest::newRow("from-trace for write")
            << QStringList{"write", "--port", "P", "--from-trace", "PROFILE", "PROFILE"};
        // One value each: the last of two would be taken silently.
        QTest::newRow("trace twice")
            << QStringList{"read", "--port", "P", "--trace", "DIR/t", "--trace", "DIR/u"};
        QTest::newRow("out twice")
            << QStringList{"read", "--port", "P", "--out", "DIR/o", "--out", "DIR/p"};
        QTest::newRow("baud twice")
            << QStringList{"read", "--port", "P", "--baud", "9600", "--baud", "115200"};
        QTest::newRow("backup-dir twice")
            << QStringList{"default", "--port", "P", "--backup-dir", "DIR", "--backup-dir", "DIR"};
        QTest::newRow("from-trace twice")
            << QStringList{"read", "--from-trace", "PROFILE", "--from-trace", "PROFILE"};
        QTest::newRow("check, empty profile name") << QStringList{"check", "--port", "P", ""};
        QTest::newRow("check of a log")
            << QStringList{"check", "--from-trace", "PROFILE", "PROFILE"};
        QTest::newRow("a short option") << QStringList{"-v"};
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        auto radio = startRadio();
        QVERIFY(radio);
        const QString profile = profileFile(tmx9::defaultSettings());
        // The link lets "DIR/link" name the radio's terminal for the link row.
        QFile::link(radio->slavePath(), dir_.filePath("link"));
        // A hard link left by an earlier row would make link() fail, so it is removed first.
        QFile::remove(dir_.filePath("hard"));
        // A hard link to the profile: a second name for the same file, which must be recognised as
        // that file.
        QCOMPARE(::link(QFile::encodeName(profile).constData(),
                        QFile::encodeName(dir_.filePath("hard")).constData()),
                 0);
        // Anchored so that only an argument that is exactly P is replaced, leaving names such as
        // p.json alone.
        arguments.replaceInStrings(QRegularExpression("^P$"), radio->slavePath());
        // Checked after "^P$", which does not match "P//", so the two placeholders never collide.
        arguments.replaceInStrings(QRegularExpression("^P//$"),
                                   QString(radio->slavePath()).replace("/dev/", "/dev//"));
        // PROFILE is replaced anywhere in an argument, not only where it forms the whole of one.
        arguments.replaceInStrings("PROFILE", profile);
        arguments.replaceInStrings(QRegularExpression("^DIR"), dir_.path());
        serialports::LineRecorder line;
        const CtlResult result = ctl(arguments);
        QVERIFY2(result.status == tmx9ctl::UsageError, qPrintable(result.text()));
        // Exactly one stderr line and no stdout.
        QVERIFY(result.out.isEmpty() && result.errLines().size() == 1);
        QVERIFY(result.err.startsWith("tmx9ctl: "));
        // Guards the message's joining punctuation: no full stop directly before a semicolon.
        QVERIFY2(!result.err.contains(".;"), qPrintable(result.err));
        QVERIFY(line.events().isEmpty()); // nothing opened, not even the wait that settles a port
        // The radio saw no bytes.
        QVERIFY(radio->traffic().isEmpty());
        QFile written(profile);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The rows that point a trace at the profile must leave its bytes as written.
        QCOMPARE(written.readAll(), tmx9::profileJson({tmx9::defaultSettings(), {}, {}}));
        // Both links go, so the next row can make them again.
        QFile::remove(dir_.filePath("link"));
        QFile::remove(dir_.filePath("hard"));
    }
};

// Supplies main with a QCoreApplication, with no GUI, and runs every test slot of CliRadioTest.
QTEST_GUILESS_MAIN(CliRadioTest)
#include "tst_cli_radio.moc"
