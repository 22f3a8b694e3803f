// tmx9ctl and the radio's own serial rate: detect, --baud auto, writes that change the rate, and
// several radios at once. The simulated radios hear only their own rate, as a real one does.
#include "ctlrun.h"
#include "exitstatus.h"
#include "frames.h"
#include "linerecorder.h"
#include "plans.h"
#include "portlist.h"
#include "profile.h"
#include "registers.h"
#include "tmx9ctl.h"
#include "tracefile.h"

#include "simradio.h"

#include "waits.h"
#include <QBuffer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using serialports::LineEvent;
using serialports::LineRecorder;
using tmx9::RadioSettings;
using tmx9sim::SimRadio;

namespace {

// A radio at `serialBaud` with the default settings otherwise; 0: deaf and mute.
std::unique_ptr<SimRadio> startRadio(int serialBaud = 115200)
{
    // Builds the radio with the default settings, changing only the serial rate when `serialBaud`
    // is positive; the silent fault is always set, true only for 0.
    auto radio = std::make_unique<SimRadio>();
    RadioSettings settings = tmx9::defaultSettings();
    // With 0 the default settings' rate stays in place, and the silent fault alone makes the radio
    // deaf and mute, so no rate in a search finds it.
    if (serialBaud > 0)
        settings.serialBaud = QString::number(serialBaud);
    tmx9sim::Faults faults;
    faults.silent = serialBaud == 0;
    radio->setFaults(faults);
    // Settings go in before start; if either step fails the caller gets nullptr, which every
    // caller checks with QVERIFY before use.
    return radio->setSettings(settings) && radio->start() ? std::move(radio) : nullptr;
}

// Rejoins the lines the radio received, putting back the CR LF that ends each frame, so one
// radio's input compares byte for byte with another's or with a trace.
QByteArray receivedBytes(const SimRadio &radio)
{
    QByteArray bytes;
    for (const auto &entry : radio.receivedLines())
        bytes += entry.bytes + "\r\n";
    return bytes;
}

// Whether `run` stands in `events` as one stretch.
bool containsRun(const QVector<LineEvent> &events, const QVector<LineEvent> &run)
{
    // Slides a window of run's length over events; with 5 events and a run of 2 it tries offsets 0
    // to 3. An empty run matches at offset 0, and a run longer than events never enters the loop
    // and gives false.
    for (int at = 0; at + run.size() <= events.size(); ++at) {
        if (events.mid(at, run.size()) == run)
            return true;
    }
    return false;
}

} // namespace

class CliRatesTest : public QObject
{
    Q_OBJECT

    QTemporaryDir dir_;

    // Every call overwrites the same profile.json in dir_, so a path stays valid only until the
    // next call; an empty path comes back if the file cannot be opened or nothing was written.
    QString profileFile(const RadioSettings &settings)
    {
        QFile f(dir_.filePath("profile.json"));
        return f.open(QIODevice::WriteOnly) && f.write(tmx9::profileJson({settings, {}, {}})) > 0
                   ? f.fileName()
                   : QString();
    }

private slots:
    void initTestCase()
    {
        // Every file made by the tests, traces, profiles and the data folder for backups, lives
        // under dir_, which is removed with the test object.
        QVERIFY(dir_.isValid());
        // Backups of what the writes overwrite go here, however the test is run.
        qputenv("XDG_DATA_HOME", dir_.filePath("data").toLocal8Bit());
        // No test may list, let alone open, a port of this machine.
        serialports::setCandidateSource([] { return QStringList(); });
    }

    // One radio alone sets the reference: the bytes a single "default" run sends. Six ports in one
    // run must then each receive exactly those bytes, and the output must name them in
    // command-line order.
    void severalRadiosGetWhatOneGets()
    {
        auto alone = startRadio();
        QVERIFY(alone);
        QCOMPARE(ctl({"default", "--port", alone->slavePath()}).status, 0);
        const QByteArray expected = receivedBytes(*alone);

        // Each radio is started and its port added in turn, so the expected output lines follow
        // the order of the --port arguments.
        std::unique_ptr<SimRadio> radios[6];
        QStringList arguments{"default", "--trace", dir_.filePath("six.txt")};
        QString out;
        for (auto &radio : radios) {
            QVERIFY(radio = startRadio());
            arguments << "--port" << radio->slavePath();
            out += radio->slavePath() + ": written, acknowledged and verified\n";
        }
        const CtlResult result = ctl(arguments);
        QVERIFY2(result.status == 0, qPrintable(result.text()));
        QCOMPARE(result.outWithoutBackups(), out); // in the order of the ports
        // Six backups, one per radio, because each radio is read before the write overwrites it.
        QCOMPARE(result.backups().size(), 6);
        for (const auto &radio : radios) {
            QCOMPARE(receivedBytes(*radio), expected);
            // The trace tells the ports apart: each port's lines are what its radio received.
            const QList<QByteArray> traced = testtrace::bytesOf(
                dir_.filePath("six.txt"), tmx9::Direction::ToRadio, radio->slavePath());
            QCOMPARE(traced.join(), expected);
        }
    }

    // Three radios at different rates are written in one run with --baud auto and a profile at
    // 19200, so each must be found at its own rate and then moved to the same new one.
    void severalRadiosChangeRateInOneRun()
    {
        const int rates[] = {115200, 38400, 9600};
        std::unique_ptr<SimRadio> radios[3];
        RadioSettings settings = tmx9::defaultSettings();
        settings.serialBaud = "19200";
        // Channel 3's frequency also changes, so the profile differs from the defaults in more
        // than the rate and the whole-settings comparison below means something.
        settings.frequencies.replace(3, "433.9250");
        const QString trace = dir_.filePath("passes.txt");
        QStringList arguments{"write", "--baud", "auto", "--trace", trace, profileFile(settings)};
        QString out;
        for (int i = 0; i < 3; ++i) {
            QVERIFY(radios[i] = startRadio(rates[i]));
            arguments << "--port" << radios[i]->slavePath();
            out += radios[i]->slavePath() +
                   ": written, acknowledged and verified; the radio now speaks 19200 baud\n";
        }
        const CtlResult result = ctl(arguments);
        QVERIFY2(result.status == 0 && result.outWithoutBackups() == out,
                 qPrintable(result.text()));
        // Each port's trace shows both passes, the first at the rate that radio spoke.
        const QStringList notes =
            testtrace::lines(trace).filter(QRegularExpression(" (first|second) pass"));
        // Three radios with a first and a second pass each give six pass notes.
        QCOMPARE(notes.size(), 6);
        for (int i = 0; i < 3; ++i) {
            const QString port = radios[i]->slavePath();
            // Comparing the profile JSON of both settings checks every field the radio now holds,
            // not only its rate.
            QCOMPARE(tmx9::profileJson({radios[i]->settings(), {}, {}}),
                     tmx9::profileJson({settings, {}, {}}));
            QVERIFY(notes.contains(tmx9::formatTraceNote(
                QString("first pass: the whole write with the present serial rate, %1 baud")
                    .arg(rates[i]),
                port)));
            QVERIFY(notes.contains(tmx9::formatTraceNote(
                "second pass: the parameter frame with the new serial rate, 19200 baud", port)));
        }
    }

    // Five ports: four radios at distinct rates and one deaf radio (rate 0). Each gets a serial
    // number from its index so the output lines can be told apart.
    void detectFindsEveryRadioRate()
    {
        const int rates[] = {115200, 38400, 19200, 9600, 0};
        std::unique_ptr<SimRadio> radios[5];
        QStringList arguments{"detect", "--trace", dir_.filePath("detect.txt")};
        for (int i = 0; i < 5; ++i) {
            QVERIFY(radios[i] = startRadio(rates[i]));
            radios[i]->setSerialNumber(QString("R%1").arg(i));
            arguments << "--port" << radios[i]->slavePath();
        }
        // The radio at 9600 runs the old firmware; the expected line gives it 68 registers, every
        // other radio 69.
        radios[3]->setFirmware(tmx9sim::Firmware::Old);
        QString expected;
        for (int i = 0; i < 5; ++i)
            expected += radios[i]->slavePath() +
                        (rates[i] ? QString(": %1 baud, serial number R%2, firmware %3, %4 "
                                            "registers\n")
                                        .arg(rates[i])
                                        .arg(i)
                                        .arg(radios[i]->firmwareVersion())
                                        .arg(i == 3 ? 68 : 69)
                                  : QString(": no radio answered at any rate\n"));
        // Detect succeeds with status 0 and an empty stderr even though one port finds no radio.
        const CtlResult result = ctl(arguments);
        QVERIFY2(result.status == 0 && result.err.isEmpty(), qPrintable(result.text()));
        QCOMPARE(result.out, expected);

        // Every rate tried is in the trace: the deaf radio's port saw all five.
        const QString trying = tmx9::formatTraceNote("trying ", radios[4]->slavePath());
        // Each matching trace line is the note prefix followed by the rate; section(' ', 0, 0)
        // keeps only the first word after the prefix, the rate tried.
        QStringList tried;
        for (const QString &line : testtrace::lines(dir_.filePath("detect.txt"))) {
            if (line.startsWith(trying))
                tried << line.mid(trying.size()).section(' ', 0, 0);
        }
        // The deaf port sees the full search order, including 4800, which no radio here uses.
        QCOMPARE(tried, (QStringList{"115200", "38400", "19200", "9600", "4800"}));
        QByteArray heard;
        for (const auto &entry : radios[4]->traffic())
            heard += entry.bytes;
        // The deaf radio's traffic is exactly one read request per rate tried, five in all, and
        // nothing else.
        QCOMPARE(heard, tmx9::readRequest().repeated(5));
        // A radio answers only at its own rate, and the search stops there.
        QCOMPARE(radios[3]->readRequests(), 1);
        QCOMPARE(radios[0]->readRequests(), 1);
    }

    void detectStatuses_data()
    {
        // A row with no ports runs detect without --port, so it scans the candidate list that
        // detectStatuses sets up.
        QTest::addColumn<QStringList>("ports"); // R: a radio at 19200, D: deaf, X: cannot open
        QTest::addColumn<bool>("json");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("err");
        QTest::newRow("no radio") << QStringList{"D"} << false << int(tmx9ctl::NoAnswer) << "";
        QTest::newRow("no radio, JSON") << QStringList{"D"} << true << 4 << "";
        QTest::newRow("named port cannot be opened")
            << QStringList{"X", "R"} << false << int(tmx9ctl::PortUnavailable)
            << "/nonexistent/tty: cannot open the port";
        QTest::newRow("JSON, one found")
            << QStringList{"R", "X", "D"} << true << 3 << "/nonexistent/tty: cannot open the port";
        // With no --port, detect lists the machine's ports, which detectStatuses replaces with a
        // list holding only the radio.
        QTest::newRow("the machine's ports") << QStringList{} << true << 0 << "";
    }

    void detectStatuses()
    {
        QFETCH(QStringList, ports);
        QFETCH(bool, json);
        QFETCH(int, status);
        QFETCH(QString, err);
        // Both radios start in every row, even when a row's port list names neither.
        auto radio = startRadio(19200);
        auto deaf = startRadio(0);
        QVERIFY(radio && deaf);
        const QString name = radio->slavePath().mid(5); // as the machine's list names it
        QStringList arguments{"detect"};
        // The loop variable is a copy, so ports keeps its letter codes for the checks after the
        // run.
        for (QString port : ports)
            arguments << "--port"
                      << port.replace("R", radio->slavePath())
                             .replace("D", deaf->slavePath())
                             .replace("X", "/nonexistent/tty");
        if (json)
            arguments << "--json";
        // The candidate list holds only the radio for this run and is emptied right after, so
        // later tests still cannot list a real port.
        serialports::setCandidateSource(
            [radio = radio->slavePath()] { return QStringList{radio}; });
        const CtlResult result = ctl(arguments);
        serialports::setCandidateSource([] { return QStringList(); });

        // An expected error must open stderr and be its only line, checked by a single newline;
        // where none is expected, stderr must be empty.
        QVERIFY2(result.status == status &&
                     (err.isEmpty() ? result.err.isEmpty()
                                    : result.err.startsWith(err) && result.err.count('\n') == 1),
                 qPrintable(result.text()));
        // Either text or JSON output will do here; JSON rows are checked in detail below.
        if (ports.contains("R"))
            QVERIFY(result.out.contains(radio->slavePath() + ": 19200 baud") ||
                    result.out.contains("\"baud\": 19200"));
        if (!json)
            return;
        const QJsonArray array = QJsonDocument::fromJson(result.out.toUtf8()).array();
        // qMax(1, ...) covers the row with no ports: the one candidate port gives one entry.
        QCOMPARE(array.size(), qMax(1, ports.size()));
        for (int i = 0; i < array.size(); ++i) {
            const QJsonObject object = array.at(i).toObject();
            // value(i, "R") falls back to "R" for that row, since its one listed port is the
            // radio.
            const QString kind = ports.value(i, "R");
            QCOMPARE(object.value("found").toBool(), kind == "R");
            QCOMPARE(object.contains("error"), kind == "X");
            if (kind == "R") {
                // An empty port list makes detect report the port by the candidate list's name,
                // not by the full path given with --port.
                QCOMPARE(object.value("port").toString(),
                         ports.isEmpty() ? name : radio->slavePath());
                QCOMPARE(object.value("baud").toInt(), 19200);
                QCOMPARE(object.value("serialNumber").toString(), QString("SN0001"));
                QCOMPARE(object.value("registers").toInt(), 69);
            }
        }
    }

    // Each row names what the command line holds, the rate the radio starts at, the rate the
    // profile asks for, the expected status, a text expected on stdout or stderr, and the rate the
    // radio should end at.
    void ratesAndWrites_data()
    {
        QTest::addColumn<QStringList>("arguments"); // PORT and PROFILE stand for the radio's
        QTest::addColumn<int>("radioBaud");
        QTest::addColumn<QString>("newBaud"); // the profile's rate; empty: the defaults
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("endsAt"); // the radio's rate afterwards
        const QString verified = "written, acknowledged and verified";
        QTest::newRow("write to 9600, verified there")
            << QStringList{"write", "PROFILE"} << 115200 << "9600" << 0
            << verified + "; the radio now speaks 9600 baud\n"
            << 9600;
        QTest::newRow("default on a radio at 9600")
            << QStringList{"default", "--baud", "9600"} << 9600 << "" << 0
            << verified + "; the radio now speaks 115200 baud\n"
            << 115200;
        QTest::newRow("write, the rate stays") << QStringList{"write", "--baud", "38400", "PROFILE"}
                                               << 38400 << "38400" << 0 << verified + "\n"
                                               << 38400;
        // The radio switches after the first parameter frame with a new rate: the rest goes
        // first, at the old rate.
        QTest::newRow("write to 19200 and new frequencies")
            << QStringList{"write", "PROFILE", "new frequencies"} << 115200 << "19200" << 0
            << verified + "; the radio now speaks 19200 baud\n"
            << 19200;
        QTest::newRow("default at 38400 and new frequencies")
            << QStringList{"default", "--baud", "38400", "new frequencies"} << 38400 << "" << 0
            << verified + "; the radio now speaks 115200 baud\n"
            << 115200;
        QTest::newRow("no-verify: to 38400 with FSK")
            << QStringList{"write", "--no-verify", "PROFILE", "FSK"} << 115200 << "38400" << 0
            << "not verified (--no-verify); its serial baud rate is now set to 38400\n"
            << 38400;
        QTest::newRow("no-verify: the new rate not acknowledged")
            << QStringList{"write", "--no-verify", "PROFILE", "deaf to the new rate"} << 115200
            << "9600" << int(tmx9ctl::NotAcknowledged)
            << "the new serial rate, 9600, was not acknowledged" << 9600;
        QTest::newRow("the radio keeps its rate")
            << QStringList{"write", "PROFILE", "refuses the new rate"} << 115200 << "9600"
            << int(tmx9ctl::VerifyMismatch)
            << "serialBaud: wrote \"9600\", radio reports \"115200\"; it speaks 115200 baud"
            << 115200;
        // The rest did not stick: the new rate is never sent, and the radio stays reachable.
        QTest::newRow("the first pass differs")
            << QStringList{"write", "PROFILE", "keeps its channel"} << 115200 << "9600"
            << int(tmx9ctl::VerifyMismatch)
            << "currentChannel: wrote \"0\", radio reports \"5\"; its new serial rate was not "
               "sent, it still speaks 115200 baud"
            << 115200;
        QTest::newRow("auto: read at 19200") << QStringList{"read", "--baud", "auto"} << 19200 << ""
                                             << 0 << "Serial baud rate  19200" << 19200;
        QTest::newRow("auto: write at 38400 to 9600")
            << QStringList{"write", "--baud", "auto", "PROFILE"} << 38400 << "9600" << 0
            << verified + "; the radio now speaks 9600 baud\n"
            << 9600;
        // A radio rate of 0 is the deaf radio, and endsAt 0 skips the final rate check because
        // nothing was written.
        QTest::newRow("auto: default, no radio")
            << QStringList{"default", "--baud", "auto"} << 0 << "" << int(tmx9ctl::NoAnswer)
            << "no radio answered at any rate (115200, 38400, 19200, 9600, 4800 baud" << 0;
        // Closing puts back the rate found at opening: not before the last frame is heard.
        QTest::newRow("no-verify: the last frame at the radio's rate")
            << QStringList{"write", "--no-verify", "PROFILE", "no noise"} << 115200 << "115200" << 0
            << "written and acknowledged; not verified (--no-verify)\n"
            << 115200;
        QTest::newRow("no answer at either rate")
            << QStringList{"write", "PROFILE", "deaf to the new rate"} << 115200 << "9600"
            << int(tmx9ctl::NoAnswer) << "it did not answer at the new rate, 9600 baud, either"
            << 9600;
    }

    void ratesAndWrites()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, radioBaud);
        QFETCH(QString, newBaud);
        QFETCH(int, status);
        QFETCH(QString, message);
        QFETCH(int, endsAt);
        QBuffer log; // the radio's own account, shown when the row fails; outlives the radio
        log.open(QIODevice::WriteOnly);
        auto radio = startRadio(radioBaud);
        QVERIFY(radio);
        radio->setLogDevice(&log);
        RadioSettings settings = tmx9::defaultSettings();
        settings.serialBaud = newBaud;
        // Each marker is taken out of the arguments so tmx9ctl never sees it; removeOne's result
        // says whether the row carried it.
        if (arguments.removeOne("new frequencies")) {
            // Neither the radio's channel 3 nor the profile's is the default one.
            settings.frequencies.replace(3, "433.9250");
            RadioSettings own = radio->settings();
            own.frequencies.replace(3, "450.0000");
            QVERIFY(radio->setSettings(own));
        }
        if (arguments.removeOne("FSK")) {
            settings.modulation = "FSK";
            settings.airBaud = "9600";
        }
        const bool quiet = arguments.removeOne("no noise");
        // What the radio does with a frame that gives it a new rate.
        const QString reaction = arguments.filter(" ").value(0);
        arguments.removeAll(reaction);
        // The handler runs after each write the radio applies. "keeps its channel" puts channel 5
        // back when the write starts at 7, so the first pass's read-back differs; "refuses the new
        // rate" resets any new rate to 115200; "deaf to the new rate" silences the radio once it
        // is at 9600. The captured references live until the end of this function.
        connect(radio.get(), &SimRadio::writeApplied, radio.get(), [&radio, &reaction](int start) {
            RadioSettings now = radio->settings();
            tmx9sim::Faults deaf;
            deaf.silent = true;
            if (reaction == "keeps its channel" && start == 7)
                now.channel = "5";
            else if (reaction == "refuses the new rate" && now.serialBaud != "115200")
                now.serialBaud = "115200";
            else if (reaction == "deaf to the new rate" && now.serialBaud == "9600")
                return radio->setFaults(deaf);
            else
                return;
            // Only the first two reactions reach this line; the deaf one returns after setting the
            // fault.
            radio->setSettings(now);
        });
        arguments.replaceInStrings("PROFILE", profileFile(settings));
        arguments << "--port" << radio->slavePath();

        // Recording starts just before the run, so the events are tmx9ctl's alone.
        LineRecorder line;
        const CtlResult result = ctl(arguments);
        QVERIFY2(result.status == status && (result.out + result.err).contains(message),
                 qPrintable(result.text() + QString::fromUtf8(log.data())));
        const QVector<LineEvent> asked = line.events();
        for (const LineEvent &event : asked) // the drain: every wait begins once the bytes left
            QVERIFY2(event.unsentBytes == 0, qPrintable(LineRecorder::describe(asked)));
        const QString command = arguments.first();
        const RadioSettings written = command == "default" ? tmx9::defaultSettings() : settings;
        // The second pass is checked only for a successful, verified write that changes the rate.
        // "write to 9600": the radio is at 115200 and the profile says 9600, so it is checked;
        // "write, the rate stays": 38400 against 38400, skipped.
        if (status == 0 && command != "read" && !arguments.contains("--no-verify") &&
            written.serialBaud != QString::number(radioBaud)) {
            // The second pass, then the plans' own spacing before the read-back at the new rate.
            const tmx9::TransmissionPlan plan =
                command == "default" ? tmx9::writeDefaultPlan() : tmx9::writeConfigPlan(written);
            // newRate holds the steps sent at the new rate; the expected run appends the frame
            // spacing and the read request of the read-back, and it must appear unbroken among the
            // recorded events.
            const QVector<LineEvent> secondPass =
                LineRecorder::planned(
                    tmx9::rateChangePasses(plan, written, QString::number(radioBaud)).newRate) +
                QVector<LineEvent>{{LineEvent::Kind::Waited, {}, tmx9::kFrameSpacingMs, {}, 0, 0},
                                   {LineEvent::Kind::Sent, tmx9::readRequest(), 0, {}, 0, 0}};
            QVERIFY2(containsRun(asked, secondPass), qPrintable(LineRecorder::describe(asked)));
        }
        // endsAt is nonzero in every row but the no-radio one.
        if (endsAt)
            QCOMPARE(radio->settings().serialBaud, QString::number(endsAt));
        if (status == 0 && arguments.first() != "read") // all of it, not only the rate
            QCOMPARE(
                tmx9::profileJson({radio->settings(), {}, {}}),
                tmx9::profileJson(
                    {arguments.first() == "default" ? tmx9::defaultSettings() : settings, {}, {}}));
        if (quiet) {
            // Every byte left before tmx9ctl returned; the radio reads them in its own time: the
            // read that backs it up, then the plan.
            QTRY_COMPARE_WITH_TIMEOUT(radio->receivedLines().size(),
                                      1 + tmx9::writeConfigPlan(settings).size(),
                                      testwaits::mustHappenMs);
            // The quiet row also asks that the radio's own log records no noise.
            QVERIFY2(!log.data().contains("noise"), log.data().constData());
        }
    }

    // The search waits for the whole answer: a read that follows must not take in the rest of it.
    void searchTakesTheWholeAnswer_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("requests");
        QTest::newRow("detect") << QStringList{"detect"} << 1;
        QTest::newRow("read, auto") << QStringList{"read", "--baud", "auto"} << 2;
        QTest::newRow("write, auto") << QStringList{"write", "--baud", "auto", "PROFILE"} << 2;
    }

    // The radio is paced at 9600, so the channel table comes well after the parameter response; a
    // search that stopped at the first part would leave the rest for the next read to swallow.
    void searchTakesTheWholeAnswer()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, requests);
        auto radio = startRadio();
        QVERIFY(radio);
        tmx9sim::Faults faults;
        // The rows give how many read requests the run sends in all.
        faults.paceBaud = 9600; // the table takes ~180 ms after the parameter response
        radio->setFaults(faults);
        const QString trace = dir_.filePath("paced.txt");
        arguments.replaceInStrings("PROFILE", profileFile(tmx9::defaultSettings()));
        arguments << "--port" << radio->slavePath() << "--trace" << trace;
        const CtlResult result = ctl(arguments);
        QVERIFY2(result.status == 0, qPrintable(result.text()));

        // What came back after each read request, up to the next bytes sent.
        QStringList answers;
        // Set on each byte sequence sent to the radio, and true only after a read request, so
        // replies to other frames are not counted as answers.
        bool afterRequest = false;
        for (const tmx9::PortEntry &line : testtrace::traffic(trace)) {
            const tmx9::TraceEntry &entry = line.entry;
            if (entry.direction == tmx9::Direction::ToRadio) {
                afterRequest = entry.summary == QLatin1String("read request");
                if (afterRequest)
                    answers << QString();
            } else if (afterRequest && entry.bytes != "\r\n") {
                // A lone CR LF is the end of an acknowledgement that came, paced, while the read
                // dropped what was unterminated: no part of a search's answer.
                answers.last() += entry.summary.section(' ', 0, 2) + "; ";
            }
        }
        // The count of read requests must match the row, and each answer must hold exactly a
        // parameter response followed by a channel table, nothing more or less.
        QCOMPARE(answers.size(), requests);
        for (const QString &answer : answers)
            QCOMPARE(answer, QStringLiteral("parameter response N=69; channel table response; "));
    }
};

// The test needs no GUI, so it runs with a plain core application.
QTEST_GUILESS_MAIN(CliRatesTest)
#include "tst_cli_rates.moc"
