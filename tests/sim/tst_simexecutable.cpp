// tmx9-sim as a process: the port on the first line, a working radio behind it, a clean end on
// SIGTERM.
#include "rawclient.h"
#include "recording.h"
#include "responses.h"
#include "statefile.h"
#include "waits.h"

#include "describe.h"
#include "frames.h"
#include "plans.h"
#include "receiver.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// A read as tmx9ctl's trace records it.
QStringList tracedRead(const tmx9sim::RadioState &radio)
{
    // A fixed timestamp of 1000000 for every line keeps the trace text identical on every call,
    // which the comparisons after a rejected run rely on.
    const auto line = [](tmx9::Direction direction, const QByteArray &bytes) {
        return tmx9::formatTraceLine(direction, 1000000, bytes, tmx9::describeLine(bytes));
    };
    // One read as traced: the request, then the parameter and channel-table responses built from
    // `radio`.
    return {
        line(tmx9::Direction::ToRadio, tmx9::readRequest()),
        line(tmx9::Direction::FromRadio, tmx9sim::parameterResponse(radio.parameterBlock())),
        line(tmx9::Direction::FromRadio, tmx9sim::channelTableResponse(radio.channelRecords()))};
}

// Two reads of one radio: an FSK radio, then the same radio changed to LoRa, its channel
// records past the tenth all zero bytes.
QByteArray traceOfTwoReads()
{
    tmx9sim::RadioState before;
    tmx9::RadioSettings settings = tmx9::defaultSettings();
    settings.modulation = QStringLiteral("FSK");
    settings.airBaud = QStringLiteral("9600");
    before.setSettings(settings);
    before.setSerialNumber(QStringLiteral("OLD111"));
    tmx9sim::RadioState after;
    settings = tmx9::defaultSettings();
    settings.channel = QStringLiteral("3");
    after.setSettings(settings);
    after.setSerialNumber(QStringLiteral("NEW222"));
    // The first 70 bytes are ten seven-byte records; the other 70 of the 140 become zero bytes.
    after.setChannelRecords(after.channelRecords().left(70) + QByteArray(70, '\0'));
    // A command line, the port-opened note, two reads and a close note. Replaying takes the second
    // read, which gives the LORA, 11000, channel 3, NEW222 values the rows expect.
    const QStringList lines =
        QStringList{"-- tmx9ctl read --port /dev/ttyUSB0 --trace trace.txt",
                    tmx9::formatTraceNote(
                        tmx9::openedNote("/dev/ttyUSB0", 115200, "8N1, no flow control"))} +
        tracedRead(before) + tracedRead(after) + QStringList{"-- closed /dev/ttyUSB0"};
    // Ends with a newline, so the last line is complete.
    return lines.join('\n').toUtf8() + '\n';
}

// Each "@NAME" of the arguments as a path in `dir`.
QStringList withPaths(QStringList arguments, const QTemporaryDir &dir)
{
    // Replaces each placeholder such as "@TRACE" with that file's path in `dir`; "@DIR" is
    // replaced after the names, giving the directory itself.
    for (QString &argument : arguments) {
        for (const char *name : {"TRACE", "STATE", "SAVED", "BIG", "LINKED", "HARD", "FIFO"})
            argument.replace(QLatin1Char('@') + QLatin1String(name), dir.filePath(name));
        argument.replace(QLatin1String("@DIR"), dir.path());
    }
    return arguments;
}

// The files every row may name: the trace, a link and a hard link to it, the state file of the
// row, and a FIFO that no program writes.
void writeFiles(const QTemporaryDir &dir, const QByteArray &state)
{
    QFile trace(dir.filePath("TRACE"));
    // The same trace text is rewritten for every row, so rejectsUnusableOptions can compare it
    // with traceOfTwoReads() afterwards.
    QVERIFY(trace.open(QIODevice::WriteOnly) && trace.write(traceOfTwoReads()) > 0);
    trace.close();
    QVERIFY(QFile::link(dir.filePath("TRACE"), dir.filePath("LINKED")));
    // A hard link shares the trace's inode under another name, for the "same file" checks that a
    // path comparison alone would miss.
    QCOMPARE(::link(QFile::encodeName(dir.filePath("TRACE")).constData(),
                    QFile::encodeName(dir.filePath("HARD")).constData()),
             0);
    QFile file(dir.filePath("STATE"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    // `file` and `big` are closed when they go out of scope at the end of this function, so the
    // state bytes are on disk before the simulator starts.
    file.write(state);
    QFile big(dir.filePath("BIG"));
    // resize makes a 3 GiB sparse file without writing its data; the size alone must get it
    // refused.
    QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(3LL << 30)); // sparse
    QCOMPARE(::mkfifo(QFile::encodeName(dir.filePath("FIFO")).constData(), 0600), 0);
}

} // namespace

class TestSimExecutable : public QObject
{
    Q_OBJECT

private slots:
    void servesUntilTerminated_data();
    void servesUntilTerminated();
    void rejectsUnusableOptions_data();
    void rejectsUnusableOptions();
    void anyBaudOption_data();
    void anyBaudOption();
};

void TestSimExecutable::servesUntilTerminated_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("state");  // the file @STATE
    QTest::addColumn<QByteArray>("input");  // standard input
    QTest::addColumn<QStringList>("shown"); // modulation, air baud, channel, serial number
    QTest::addColumn<bool>("saved");        // @SAVED holds the state read
    QTest::addColumn<QString>("notice");    // on standard error; empty: nothing there
    QTest::addColumn<QString>("written");   // a channel written after the read; empty: none

    // The values the second read of traceOfTwoReads() shows.
    const QStringList replayed{"LORA", "11000", "3", "NEW222"};
    // --serial-number is given after --state and replaces the serial number from the file, while
    // the other settings come from the file.
    QTest::newRow("state file, an option over it")
        << QStringList{"--state", "@STATE", "--serial-number", "XY42"}
        << QByteArray(R"({"settings": {"modulation": "FSK", "airBaud": "19200", "channel": "5"}})")
        << QByteArray() << QStringList{"FSK", "19200", "5", "XY42"} << false << ""
        << "";
    // 140 records given as the character '3' rather than hex, as older state files did; the
    // expected shown values are the defaults apart from channel 0.
    QTest::newRow("state file of an earlier version, records as text")
        << QStringList{"--state", "@STATE"}
        << QByteArray(R"({"channelRecords": ")" + QByteArray(140, '3') + R"("})") << QByteArray()
        << QStringList{"LORA", "11000", "0", "SN0001"} << false << ""
        << "";
    QTest::newRow("replay: the last read of the trace")
        << QStringList{"--replay", "@TRACE"} << QByteArray() << QByteArray() << replayed << false
        << ""
        << "";
    // The trace comes through standard input from the input column, which this row alone fills.
    QTest::newRow("replay of a pipe") << QStringList{"--replay", "/dev/stdin"} << QByteArray()
                                      << traceOfTwoReads() << replayed << false << ""
                                      << "";
    QTest::newRow("replay, saved by --save-state")
        << QStringList{"--replay", "@TRACE", "--save-state", "@SAVED"} << QByteArray()
        << QByteArray() << replayed << true << ""
        << "";
    QTest::newRow("replay, saved by --state as before")
        << QStringList{"--replay", "@TRACE", "--state", "@SAVED"} << QByteArray() << QByteArray()
        << replayed << true << "--state with --replay saves the state, as --save-state FILE"
        << "";
    // What a write changed, saved at exit over the state file it started from.
    QTest::newRow("replay, a write saved at exit by --state")
        << QStringList{"--replay", "@TRACE", "--state", "@SAVED"} << QByteArray() << QByteArray()
        << replayed << true << "--state with --replay saves the state, as --save-state FILE"
        << "6";
    QTest::newRow("state file read, saved elsewhere")
        << QStringList{"--state", "@STATE", "--save-state", "@SAVED"}
        << QByteArray(R"({"settings": {"currentChannel": "7"}})") << QByteArray()
        << QStringList{"LORA", "11000", "7", "SN0001"} << true << ""
        << "";
}

void TestSimExecutable::servesUntilTerminated()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, state);
    QFETCH(QByteArray, input);
    QFETCH(QStringList, shown);
    QFETCH(bool, saved);
    QFETCH(QString, notice);
    QFETCH(QString, written);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFiles(dir, state);
    const QString link = dir.filePath(QStringLiteral("radio"));
    const QString log = dir.filePath(QStringLiteral("traffic.log"));

    QProcess sim;
    // --link makes a symlink to the port and --log a traffic log; both are checked after the run.
    sim.start(QStringLiteral(TMX9_SIM_EXECUTABLE),
              QStringList{"--link", link, "--log", log} + withPaths(arguments, dir));
    QVERIFY(sim.waitForStarted());
    sim.write(input);
    // Closing standard input gives a /dev/stdin replay its end of file; otherwise the replay could
    // wait for more input.
    sim.closeWriteChannel();
    // The first line on standard output is the port path, and it must be a pseudo-terminal that
    // the link points to.
    QVERIFY(QTest::qWaitFor([&] { return sim.canReadLine(); }, testwaits::mustHappenMs));
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();
    QVERIFY2(path.startsWith(QLatin1String("/dev/pts/")), qPrintable(path));
    QCOMPARE(QFileInfo(link).symLinkTarget(), path);

    QList<QByteArray> lines;
    {
        // Scoped so the client closes the port before the simulator is terminated.
        RawClient client(link);
        QVERIFY(client.isOpen());
        client.send(tmx9::readRequest());
        // The parameter response and the channel table.
        QVERIFY(client.waitForLines(2));
        if (!written.isEmpty()) {
            tmx9::RadioSettings settings = tmx9::defaultSettings();
            settings.channel = written;
            // parameterFrameHex gives hex text, turned back into the bytes of a write frame.
            client.send(QByteArray::fromHex(tmx9::parameterFrameHex(settings).toLatin1()));
            QVERIFY(client.waitForLines(3)); // its acknowledgement
            client.send(tmx9::readRequest());
            QVERIFY(client.waitForLines(5));
        }
        lines = client.lines();
    }
    const auto report = tmx9::decodeParameters(lines.at(0));
    QVERIFY(report);
    QCOMPARE((QStringList{report->settings.modulation, report->settings.airBaud,
                          report->settings.channel, report->serialNumber}),
             shown);

    // terminate() sends SIGTERM; the simulator must exit normally with code 0 and remove its link.
    sim.terminate(); // SIGTERM
    QVERIFY(sim.waitForFinished(testwaits::mustHappenMs));
    QCOMPARE(sim.exitStatus(), QProcess::NormalExit);
    QCOMPARE(sim.exitCode(), 0);
    QVERIFY(!QFileInfo(link).isSymLink());
    const QString error = QString::fromUtf8(sim.readAllStandardError());
    if (notice.isEmpty())
        QCOMPARE(error, QString());
    else
        QVERIFY2(error.contains(notice) && error.count('\n') == 1, qPrintable(error));

    if (!written.isEmpty()) { // the state saved is the radio's after the write
        QCOMPARE(tmx9::decodeParameters(lines.at(3))->settings.channel, written);
        lines = lines.mid(3);
    }
    if (saved) {
        // Every byte of what the radio answered, zero bytes too, comes back from the file.
        tmx9sim::RadioState reloaded;
        QString why;
        QVERIFY2(tmx9sim::loadStateFile(dir.filePath("SAVED"), &reloaded, &why), qPrintable(why));
        // responseBody needs the CR LF that the receiver removed, so it is appended again;
        // value_or("none") turns a failed extraction into a failed comparison.
        QCOMPARE(reloaded.parameterBlock(),
                 tmx9::responseBody(lines.at(0) + tmx9::kCrLf, tmx9::LineKind::Parameters)
                     .value_or("none"));
        QCOMPARE(reloaded.channelRecords(),
                 tmx9::responseBody(lines.at(1) + tmx9::kCrLf, tmx9::LineKind::ChannelTable)
                     .value_or("none"));
    }

    QFile traffic(log);
    QVERIFY(traffic.open(QIODevice::ReadOnly));
    const QByteArray text = traffic.readAll();
    // The log describes the traffic in words, such as "read request", not only in bytes.
    QVERIFY(text.contains("read request"));
    QVERIFY(text.contains("channel table response"));
}

void TestSimExecutable::rejectsUnusableOptions_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("state"); // the file @STATE
    QTest::addColumn<QString>("message");  // part of it

    // Rows that vary only the arguments, with an empty state file.
    const auto options = [](const QStringList &arguments, const QString &message) {
        return std::make_tuple(arguments, QByteArray(), message);
    };
    // Rows that vary only the state file; the message gets the "@STATE: " prefix, which withPaths
    // later turns into the file's path.
    const auto stateFile = [](const QByteArray &json, const QString &message) {
        return std::make_tuple(QStringList{"--state", "@STATE"}, json, "@STATE: " + message);
    };
    const std::pair<const char *, std::tuple<QStringList, QByteArray, QString>> rows[] = {
        {"unknown firmware", options({"--firmware", "mid"}, "\"mid\"")},
        {"stray bytes not hex", options({"--stray", "5G"}, "\"5G\"")},
        {"empty fragments", options({"--fragment", "0"}, "\"0\"")},
        {"missing state file",
         options({"--state", "/nonexistent/state.json"}, "/nonexistent/state.json: ")},
        {"missing trace",
         options({"--replay", "/nonexistent/trace.txt"}, "/nonexistent/trace.txt: ")},
        {"trace without a parameter response",
         options({"--replay", "/dev/null"}, "/dev/null: no complete parameter response")},
        // What is read must never be written over: named as it is, or in another spelling.
        {"--state saving over the trace",
         options({"--replay", "@TRACE", "--state", "@TRACE"}, "are the same file")},
        {"--save-state over the trace by a link",
         options({"--replay", "@TRACE", "--save-state", "@LINKED"}, "are the same file")},
        {"--log over the trace as a//b",
         options({"--replay", "@TRACE", "--log", "@DIR//TRACE"}, "are the same file")},
        {"--log over a hard link of the trace",
         options({"--replay", "@TRACE", "--log", "@HARD"}, "are the same file")},
        {"--save-state over a hard link of the trace",
         options({"--replay", "@HARD", "--save-state", "@TRACE"}, "are the same file")},
        {"--link in the place of the trace's link",
         options({"--replay", "@LINKED", "--link", "@LINKED"}, "are the same file")},
        {"--log over the state file read",
         options({"--state", "@STATE", "--log", "@STATE"}, "are the same file")},
        {"two outputs, one file", options({"--save-state", "@DIR/out", "--log", "@DIR/out"},
                                          "one output would overwrite the other")},
        {"--state, --replay and --save-state",
         options({"--replay", "@TRACE", "--state", "@DIR/a", "--save-state", "@DIR/b"},
                 "give only --save-state")},
        {"endless trace", options({"--replay", "/dev/zero"}, "larger than 16 MiB")},
        {"state file of 3 GiB", options({"--state", "@BIG"}, "@BIG: larger than 1 MiB")},
        // Refused at once: opened to read, a FIFO waits for a writer that may never come.
        {"state file a FIFO no program writes",
         options({"--state", "@FIFO"}, "@FIFO: it is a FIFO that no program writes")},
        {"trace a FIFO no program writes",
         options({"--replay", "@FIFO"}, "@FIFO: it is a FIFO that no program writes")},
        // One value each: the last of two is not taken silently, nor a file named without its
        // option ignored.
        {"--log twice", options({"--log", "@DIR/a", "--log", "@DIR/b"}, "--log is given twice")},
        {"--state twice",
         options({"--state", "@STATE", "--state", "@STATE"}, "--state is given twice")},
        {"--pace twice", options({"--pace", "9600", "--pace", "4800"}, "--pace is given twice")},
        {"a trace without --replay", options({"@TRACE"}, "did you mean --replay @TRACE")},
        {"log that cannot be written",
         options({"--log", "/dev/full"}, "cannot write the log: No space left on device")},
        {"state file not JSON", stateFile("{", "not JSON")},
        {"state file: unknown keys",
         stateFile(R"({"colour": 1, "size": 2})", "unknown keys \"colour\", \"size\"")},
        {"state file: a number for the block",
         stateFile(R"({"parameterBlock": 5})",
                   "\"parameterBlock\": expected a text, got a number")},
        {"state file: block not hex",
         stateFile(R"({"parameterBlock": "0Z"})", "\"parameterBlock\": expected hex text")},
        {"state file: block too long",
         stateFile("{\"parameterBlock\": \"" + QByteArray(512, '0') + "\"}",
                   "\"parameterBlock\": 256 bytes")},
        {"state file: channel table of two bytes",
         stateFile(R"({"channelTable": "3435"})", "\"channelTable\": 2 bytes")},
        {"state file: channel table twice",
         stateFile(R"({"channelTable": "", "channelRecords": ""})", "\"channelRecords\": give")},
        {"state file: settings not an object",
         stateFile(R"({"settings": ["FSK"]})", "\"settings\": expected an object, got a list")},
        {"state file: unknown setting",
         stateFile(R"({"settings": {"colour": "red"}})", "\"settings\": unknown key \"colour\"")},
        {"state file: a setting not an option",
         stateFile(R"({"settings": {"power": "M"}})", "\"settings.power\": \"M\" is not one of")},
        {"state file: a frequency not a text",
         stateFile(R"({"settings": {"frequencies": [454.05]}})",
                   "\"settings.frequencies[0]\": expected a text, got a number")},
        {"state file: settings on a short block",
         stateFile(R"({"parameterBlock": "00", "settings": {"power": "L"}})",
                   "\"settings\": a parameter block of 1 bytes is too short")},
        {"state file: serial number on a short block",
         stateFile(R"({"parameterBlock": "00", "serialNumber": "A1"})",
                   "\"serialNumber\": a parameter block of 1 bytes is too short")},
        {"state file: FSK on an older radio",
         stateFile(R"({"firmware": "old", "settings": {"modulation": "FSK", "airBaud": "9600"}})",
                   "\"settings.modulation\": an older radio")},
        {"state file: an empty block",
         stateFile(R"({"parameterBlock": ""})", "\"parameterBlock\": empty")},
        {"state file: a key twice", stateFile(R"({"serialNumber": "A1", "serialNumber": "B2"})",
                                              "\"serialNumber\": given twice")},
        {"state file: a setting twice",
         stateFile(R"({"settings": {"power": "L", "power": "H"}})", "\"power\": given twice")},
        {"state file: the channel under its new and its old key",
         stateFile(R"({"settings": {"currentChannel": "1", "channel": "2"}})",
                   "\"settings.currentChannel\": given also as \"channel\"")},
        {"state file: a frequency with an exponent",
         stateFile(R"({"settings": {"frequencies": ["3e2"]}})",
                   "\"settings.frequencies[0]\": \"3e2\" is not a frequency in MHz")},
        {"state file: a frequency with five decimals",
         stateFile(R"({"settings": {"frequencies": ["454.05", "300.00005"]}})",
                   "\"settings.frequencies[1]\": \"300.00005\" is not a frequency in MHz")},
        {"state file: a frequency after a space",
         stateFile(R"({"settings": {"frequencies": [" 454.05"]}})",
                   "\"settings.frequencies[0]\": \" 454.05\" is not a frequency in MHz")},
        {"state file: a frequency out of range",
         stateFile(R"({"settings": {"frequencies": ["500.0001"]}})",
                   "\"settings.frequencies[0]\": \"500.0001\" is outside 200.0000 to 500.0000")},
        {"state file: air baud of the other modulation",
         stateFile(R"({"settings": {"airBaud": "9600"}})",
                   "\"settings.airBaud\": \"9600\" does not go with modulation \"LORA\"")},
    };
    // Unpacks each row's name and its tuple into the data columns.
    for (const auto &[name, row] : rows) {
        const auto &[arguments, state, message] = row;
        QTest::newRow(name) << arguments << state << message;
    }
}

void TestSimExecutable::rejectsUnusableOptions()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, state);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    writeFiles(dir, state);

    QProcess sim;
    sim.start(QStringLiteral(TMX9_SIM_EXECUTABLE), withPaths(arguments, dir));
    // Each row must make the simulator exit by itself, before any port is served.
    QVERIFY(sim.waitForFinished(testwaits::mustHappenMs));
    QVERIFY(sim.exitCode() != 0);
    // No port path on standard output shows the refusal came before the port was opened.
    QCOMPARE(sim.readAllStandardOutput(), QByteArray()); // no port announced
    const QString error = QString::fromUtf8(sim.readAllStandardError());
    // Placeholders in the expected message are replaced the same way as in the arguments, so a
    // path appears as the simulator prints it.
    const QString expected = withPaths({message}, dir).constFirst();
    QVERIFY2(error.startsWith("tmx9-sim: ") && error.contains(expected), qPrintable(error));
    // Nothing it was given was written over.
    QFile trace(dir.filePath("TRACE"));
    QVERIFY(trace.open(QIODevice::ReadOnly));
    // Checked for every row, including the ones that name the trace or the state file as an
    // output.
    QCOMPARE(trace.readAll(), traceOfTwoReads());
    QFile stateFile(dir.filePath("STATE"));
    QVERIFY(stateFile.open(QIODevice::ReadOnly));
    QCOMPARE(stateFile.readAll(), state);
}

void TestSimExecutable::anyBaudOption_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("heard");
    // Without --any-baud, bytes sent at another rate must not be answered.
    QTest::newRow("own rate only") << QStringList() << false;
    QTest::newRow("--any-baud") << QStringList{QStringLiteral("--any-baud")} << true;
}

void TestSimExecutable::anyBaudOption()
{
    QFETCH(QStringList, options);
    QFETCH(bool, heard);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString log = dir.filePath(QStringLiteral("traffic.log"));
    QProcess sim;
    sim.start(QStringLiteral(TMX9_SIM_EXECUTABLE),
              QStringList{QStringLiteral("--log"), log} + options);
    QVERIFY(sim.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return sim.canReadLine(); }, testwaits::mustHappenMs));
    const QString path = QString::fromLocal8Bit(sim.readLine()).trimmed();

    // 4800 baud against the simulator's default of 115200, which the log line below names.
    RawClient client(path, 4800);
    client.send(tmx9::readRequest());
    if (heard) {
        QVERIFY(client.waitForLines(2));
    } else {
        // Nothing arrives on the port to wait for, so the test waits until the log shows the bytes
        // were heard as noise, then checks that no lines came.
        const auto logged = [&] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) &&
                   file.readAll().contains(
                       "noise: sent at 4800 baud, the radio listens at 115200 baud");
        };
        QVERIFY(QTest::qWaitFor(logged, testwaits::mustHappenMs));
        QVERIFY(client.lines().isEmpty());
    }
    // Terminated in both rows, so no simulator process outlives the test.
    sim.terminate();
    QVERIFY(sim.waitForFinished(testwaits::mustHappenMs));
}

QTEST_GUILESS_MAIN(TestSimExecutable)
#include "tst_simexecutable.moc"
