/*
 * Checks, byte for byte, the frames sent to the radio, the ordered plans of frames and waits that
 * a write follows, and the trace format the tools write and later read back as recordings of a
 * radio. Helpers in the anonymous namespace build settings from the defaults, wrap a response with
 * its checksum and CR LF, and write traffic lines with fixed times the way tmx9ctl and the window
 * do. traceRecordings passes whole traces through parseTrace. It then asks either for the last
 * recording or for the one before the first write, for any port or for one port.
 */
#include "describe.h"
#include "frames.h"
#include "plans.h"
#include "recording.h"
#include "textcommands.h"

#include <QtTest>

using namespace tmx9;
using namespace textcommands;

Q_DECLARE_METATYPE(tmx9::RadioSettings)
Q_DECLARE_METATYPE(tmx9::TransmissionPlan)

namespace {

// Returns the default settings with one change applied. The parameter is a plain function pointer,
// so only lambdas that capture nothing convert to it, as every call here does.
RadioSettings with(void (*change)(RadioSettings &))
{
    RadioSettings settings = defaultSettings();
    change(settings);
    return settings;
}

QByteArray hexBytes(const char *hex)
{
    return QByteArray::fromHex(hex);
}

// A response as the radio sends it, CR LF included.
QByteArray response(const QByteArray &header, const QByteArray &body)
{
    // The checksum covers header and body and sits just before CR LF. That is the place
    // writeFrameLengthLimit finds it in a built frame, three bytes from the end.
    const QByteArray line = header + body;
    return line + char(checksum(line)) + kCrLf;
}

// Traffic lines as tmx9ctl and the window write them.
QString fromRadio(const QByteArray &bytes, const QString &tag = {})
{
    // describeLine supplies the summary the tools would print. The tag, empty by default, marks
    // the port when a trace covers several.
    return tagTraceLine(
        formatTraceLine(Direction::FromRadio, 167253000, bytes, describeLine(bytes)), tag);
}
QString toRadio(const QByteArray &bytes, const QString &tag = {})
{
    return tagTraceLine(formatTraceLine(Direction::ToRadio, 166375000, bytes, describeLine(bytes)),
                        tag);
}
QByteArray traceOf(const QStringList &lines, const char *newline = "\n")
{
    // Every line ends with the newline, the last line included. The second argument lets a test
    // write CR LF line ends instead.
    return (lines.join(QLatin1String(newline)) + QLatin1String(newline)).toUtf8();
}

} // namespace

class FramesTest : public QObject
{
    Q_OBJECT

private slots:
    void wireFrames_data();
    void wireFrames();
    void writeFrameLengthLimit();
    void unbuildableSettings_data();
    void unbuildableSettings();
    void plans_data();
    void plans();
    void traceLineLayout();
    void traceLinesReadBack_data();
    void traceLinesReadBack();
    void traceRecordings_data();
    void traceRecordings();
};

void FramesTest::wireFrames_data()
{
    QTest::addColumn<QString>("hex");
    QTest::addColumn<QString>("expected");

    // Expected frames are upper-case hex without spaces, so the built frames must be given in that
    // form to compare equal.
    QTest::addRow("read request") << toHexText(readRequest()) << "242452491B00000D0A";
    QTest::addRow("default parameters, checksum 0F padded")
        << parameterFrameHex(defaultSettings()) << "2424524A1B0E07303332FFFFFF30FF35310001010F0D0A";
    QTest::addRow("default channel table, checksum C5")
        << channelTableFrameHex(defaultSettings())
        << "2424524A1B4780"
           "3435343035303034353530353030343536303530303435373035303034353830353030"
           "3435393035303034363030353030343631303530303436323035303034363330353030"
           "C50D0A";
    // Every option here is moved off its default, so each setting's bytes in the parameter frame
    // are checked against a second value.
    QTest::addRow("RX South 7 L 9600 3500 enable, checksum E6")
        << parameterFrameHex(with([](RadioSettings &s) {
               s.workMode = "RX";
               s.protocol = "South";
               s.channel = "7";
               s.power = "L";
               s.serialBaud = "9600";
               s.airBaud = "3500";
               s.repeater = "enable";
           }))
        << "2424524A1B0E07313432FFFFFF37003123010101E60D0A";
    // The expected text is the default frame: choosing FSK and 19200 leaves the parameter frame as
    // it was. The plans below send that rate as a separate command.
    QTest::addRow("FSK 19200 writes air baud 31") << parameterFrameHex(with([](RadioSettings &s) {
        s.modulation = "FSK";
        s.airBaud = "19200";
    })) << "2424524A1B0E07303332FFFFFF30FF35310001010F0D0A";
    // In the channel table hex, the first 14 characters are the 7-byte header, followed by ten
    // records of 14 characters each. mid(14, 14) is the first record and mid(14 + 9 * 14, 14) the
    // tenth, here set to the two ends of the range.
    const QString bounds = channelTableFrameHex(with([](RadioSettings &s) {
        s.frequencies.first() = "200.0000";
        s.frequencies.last() = "500.0000";
    }));
    QTest::addRow("200 and 500 MHz records")
        << bounds.mid(14, 14) + bounds.mid(14 + 9 * 14, 14) << "3230303030303035303030303030";
    // The stored default hex texts must equal what the builders make from defaultSettings, so a
    // change on either side fails here.
    QTest::addRow("stored default texts")
        << QString(kDefaultParameterHex) + kDefaultChannelTableHex
        << parameterFrameHex(defaultSettings()) + channelTableFrameHex(defaultSettings());
}

void FramesTest::wireFrames()
{
    QFETCH(QString, hex);
    QFETCH(QString, expected);
    QCOMPARE(hex, expected);
}

void FramesTest::writeFrameLengthLimit()
{
    // 254 payload bytes plus 10 bytes of framing give 264. The length byte at index 5 holds the
    // payload size plus one, which is 0xFF here, its largest value.
    const QByteArray longest = buildWriteFrame(0x20, QByteArray(254, 'x'));
    QCOMPARE(longest.size(), 254 + 10);
    QCOMPARE(static_cast<unsigned char>(longest.at(5)), 0xFF);
    // The checksum byte sits third from the end, before CR LF, and covers everything ahead of it.
    QCOMPARE(checksum(longest.left(longest.size() - 3)),
             static_cast<unsigned char>(longest.at(longest.size() - 3)));
    // One more byte would wrap the length byte to zero.
    QVERIFY(buildWriteFrame(0x20, QByteArray(255, 'x')).isEmpty());
}

void FramesTest::unbuildableSettings_data()
{
    QTest::addColumn<RadioSettings>("settings");

    // writeConfigPlan gives an empty plan whenever any setting cannot be built into a frame; none
    // of these rows gets a partial plan.
    QTest::addRow("lower-case option") << with([](RadioSettings &s) { s.protocol = "south"; });
    QTest::addRow("channel beyond 9") << with([](RadioSettings &s) { s.channel = "10"; });
    QTest::addRow("nine frequencies") << with([](RadioSettings &s) { s.frequencies.removeLast(); });
    // Frequencies must already be in the four-decimal form. 454.05 is in range, but it is not
    // accepted as written.
    QTest::addRow("frequency not rewritten")
        << with([](RadioSettings &s) { s.frequencies[3] = "454.05"; });
    QTest::addRow("frequency out of range")
        << with([](RadioSettings &s) { s.frequencies[9] = "600.0000"; });
    QTest::addRow("modulation lora") << with([](RadioSettings &s) { s.modulation = "lora"; });
}

void FramesTest::unbuildableSettings()
{
    QFETCH(RadioSettings, settings);
    QVERIFY(writeConfigPlan(settings).isEmpty());
}

void FramesTest::plans_data()
{
    QTest::addColumn<TransmissionPlan>("plan");
    QTest::addColumn<TransmissionPlan>("expected");
    QTest::addColumn<int>("totalMs");

    const QByteArray param = hexBytes(kDefaultParameterHex);
    const QByteArray chan = hexBytes(kDefaultChannelTableHex);
    // Changes only the modulation and the air rate from the defaults, and returns the resulting
    // write plan.
    const auto fsk = [](const char *airBaud) {
        RadioSettings settings = defaultSettings();
        settings.modulation = "FSK";
        settings.airBaud = airBaud;
        return writeConfigPlan(settings);
    };

    // Each frame is sent twice and the last step waits 0, so five waits of 100 ms give 500.
    QTest::addRow("LORA: parameters first")
        << writeConfigPlan(defaultSettings())
        << TransmissionPlan{{param, 100}, {param, 100},    {chan, 100},
                            {chan, 100},  {kSetLora, 100}, {kSetLora, 0}}
        << 500;
    // The FSK plans add an air-rate step before the mode command, so six waits of 100 ms give 600.
    QTest::addRow("FSK 9600")
        << fsk("9600")
        << TransmissionPlan{{param, 100},           {param, 100},   {chan, 100}, {chan, 100},
                            {kSetAirBaud9600, 100}, {kSetFsk, 100}, {kSetFsk, 0}}
        << 600;
    QTest::addRow("FSK 19200") << fsk("19200") << TransmissionPlan{{param, 100},
                                                                   {param, 100},
                                                                   {chan, 100},
                                                                   {chan, 100},
                                                                   {kSetAirBaud19200, 100},
                                                                   {kSetFsk, 100},
                                                                   {kSetFsk, 0}}
                               << 600;
    QTest::addRow("FSK with a LoRa rate: no AIRBT, same waits")
        << fsk("11000") << TransmissionPlan{{param, 100}, {param, 100},   {chan, 100}, {chan, 100},
                                            {{}, 100},    {kSetFsk, 100}, {kSetFsk, 0}}
        << 600;
    // writeDefaultPlan sends the channel table before the parameters, the reverse of the order in
    // writeConfigPlan.
    QTest::addRow("default: channel table first")
        << writeDefaultPlan() << TransmissionPlan{{chan, 100},  {chan, 100},     {param, 100},
                                                  {param, 100}, {kSetLora, 100}, {kSetLora, 0}}
        << 500;

    // A new serial rate: everything at the present rate first, then the parameter frame alone.
    RadioSettings to9600 = defaultSettings();
    to9600.serialBaud = "9600";
    // The parameter frame, as raw bytes, for defaults with only the serial rate changed to 9600.
    const QByteArray param9600 = QByteArray::fromHex(parameterFrameHex(to9600).toLatin1());
    // rateChangePasses splits a plan into two passes. keepRate is the plan whose parameter frame
    // carries the rate the radio uses now, and newRate is the target parameter frame alone, sent
    // twice.
    const auto passes = [](const TransmissionPlan &plan, const RadioSettings &settings,
                           const char *presentRate) {
        return rateChangePasses(plan, settings, presentRate);
    };
    // to9600 differs from the defaults only in its serial rate. Its first pass, with the rate kept
    // at 115200, therefore equals the default plan.
    QTest::addRow("to 9600, first pass at 115200")
        << passes(writeConfigPlan(to9600), to9600, "115200").keepRate
        << writeConfigPlan(defaultSettings()) << 500;
    QTest::addRow("to 9600, second pass")
        << passes(writeConfigPlan(to9600), to9600, "115200").newRate
        << TransmissionPlan{{param9600, 100}, {param9600, 100}} << 200;
    // Here the radio runs at 9600, so the first pass carries param9600 in place of the default
    // parameter frame, and the second pass sends the default frame.
    QTest::addRow("default at 9600, first pass")
        << passes(writeDefaultPlan(), defaultSettings(), "9600").keepRate
        << TransmissionPlan{{chan, 100},      {chan, 100},     {param9600, 100},
                            {param9600, 100}, {kSetLora, 100}, {kSetLora, 0}}
        << 500;
    QTest::addRow("default at 9600, second pass")
        << passes(writeDefaultPlan(), defaultSettings(), "9600").newRate
        << TransmissionPlan{{param, 100}, {param, 100}} << 200;
    // A present rate of 4800 gives empty passes.
    QTest::addRow("no radio speaks 4800")
        << passes(writeDefaultPlan(), defaultSettings(), "4800").keepRate << TransmissionPlan{}
        << 0;
    // The plan holds the default parameter frame, not the one to9600 builds, and the result is
    // empty.
    QTest::addRow("a plan without that parameter frame")
        << passes(writeDefaultPlan(), to9600, "115200").newRate << TransmissionPlan{} << 0;
}

void FramesTest::plans()
{
    QFETCH(TransmissionPlan, plan);
    QFETCH(TransmissionPlan, expected);
    QFETCH(int, totalMs);

    // Sizes are compared first, so the loop never indexes past either plan. Bytes are compared as
    // spaced hex, so a failure prints readable frames.
    QCOMPARE(plan.size(), expected.size());
    for (int i = 0; i < plan.size(); ++i) {
        QCOMPARE(plan[i].bytes.toHex(' '), expected[i].bytes.toHex(' '));
        QCOMPARE(plan[i].waitMs, expected[i].waitMs);
    }
    // totalWaitMs sums every step's wait, the final 0 included.
    QCOMPARE(totalWaitMs(plan), totalMs);
}

// The layout the README documents for the simulated radio's log and tmx9ctl's trace.
void FramesTest::traceLineLayout()
{
    // 12345678 ns prints as 12.346 ms: milliseconds rounded to three decimals and right-aligned
    // after the arrow. Then come two spaces, upper-case hex bytes with single spaces between them,
    // two spaces and the summary.
    QCOMPARE(formatTraceLine(Direction::ToRadio, 12345678, readRequest(), "read request"),
             QStringLiteral("->     12.346 ms  24 24 52 49 1B 00 00 0D 0A  read request"));
    // 9876543210123 ns gives 9876543.210 ms. The wider time takes up the spaces that padded the
    // shorter one.
    QCOMPARE(formatTraceLine(Direction::FromRadio, 9876543210123, "OK\r\n", "reply"),
             QStringLiteral("<- 9876543.210 ms  4F 4B 0D 0A  reply"));
}

void FramesTest::traceLinesReadBack_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("traffic");
    QTest::addColumn<QString>("summary");
    QTest::addColumn<QString>("tag");
    // 12345678 ns prints as 12.346 ms, so the parsed time can differ from the written one while
    // the line written again still matches.
    const QString sent = formatTraceLine(Direction::ToRadio, 12345678, readRequest(), "request");
    const QString received = formatTraceLine(Direction::FromRadio, 9876543210000, "O\r\n", "[x]");
    QTest::newRow("one port") << sent << true << "request"
                              << "";
    QTest::newRow("several ports") << tagTraceLine(received, "COM 3") << true << "[x]"
                                   << "COM 3";
    // Notes from formatTraceNote and lines without bytes are not traffic, and they parse to
    // nothing.
    QTest::newRow("note") << formatTraceNote("opened", "COM3") << false << ""
                          << "";
    QTest::newRow("no bytes") << "->      1.000 ms    empty" << false << ""
                              << "";
    QTest::newRow("lower-case hex") << "->      1.000 ms  0d 0a  x" << false << ""
                                    << "";
    // Nanoseconds in 64 bits end a little past 9223372036854 ms.
    QTest::newRow("time past 64 bits of nanoseconds")
        << "<- 9300000000000.000 ms  00  x" << false << ""
        << "";
    QTest::newRow("time past 64 bits of milliseconds")
        << "<- 99999999999999999999.000 ms  00  x" << false << ""
        << "";
}

// What a trace says can be read back: the replaying radio depends on it.
void FramesTest::traceLinesReadBack()
{
    QFETCH(QString, line);
    QFETCH(bool, traffic);
    QFETCH(QString, summary);
    QFETCH(QString, tag);
    const auto entry = parseTraceLine(line);
    // An entry exists only for traffic lines, and the rest of the row is checked only then.
    QCOMPARE(bool(entry), traffic);
    if (!entry)
        return;
    QCOMPARE(entry->summary, summary);
    QCOMPARE(entry->tag, tag);
    // The times and bytes are the ones written, to the microsecond the layout keeps.
    const QString again = formatTraceLine(entry->direction, entry->timeNs, entry->bytes, summary);
    // The tag is added back with tagTraceLine, so a tagged line must also come out identical.
    QCOMPARE(tagTraceLine(again, tag), line);
}

void FramesTest::traceRecordings_data()
{
    QTest::addColumn<QByteArray>("trace");
    QTest::addColumn<QString>("port"); // asked for; empty: any
    QTest::addColumn<bool>("beforeWrite");
    QTest::addColumn<QByteArray>("parameters");
    QTest::addColumn<QByteArray>("channelTable");
    // "parameters first" or "table first" when both answer one request of one radio, else "two"
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("recordedPort"); // the recording's, or what is missing
    QTest::addColumn<QStringList>("ports");

    // The serial number is registers 35 to 40: these are three radios.
    const QByteArray first = response("$$RI\xB1\x45", QByteArray(69, '1'));
    const QByteArray last = response("$$RI\xB1\x45", QByteArray(69, '2'));
    const QByteArray older = response("$$RI\xB1\x44", QByteArray(68, '3'));
    const QByteArray table = response("$$RI\xB1\x8C", QByteArray(140, '4'));
    const QByteArray request = readRequest();
    // These two frames mark writes to the radio in the traces below.
    const QByteArray parameterFrame = buildWriteFrame(kParameterStartRegister, "0");
    const QByteArray channelFrame = buildWriteFrame(kChannelStartRegister, "4");
    const QByteArray ack = hexBytes("2424524AB10107AF0D0A");
    // usb0 and usb1 serve both as port names in the notes and as tags on traffic lines.
    const QString usb0 = QStringLiteral("/dev/ttyUSB0");
    const QString usb1 = QStringLiteral("/dev/ttyUSB1");
    const QString one = QStringLiteral("parameters first");
    const QString two = QStringLiteral("two");
    // One complete tmx9ctl read: notes, one read request and both responses, parameters first.
    const QStringList ctlRead{
        "-- tmx9ctl read --port /dev/ttyUSB0 --trace trace.txt",
        "-- read /dev/ttyUSB0",
        "-- opened /dev/ttyUSB0 at 115200 baud, 8N1, no flow control",
        toRadio(request),
        fromRadio(first),
        fromRadio(table),
    };
    const QStringList ctlEnd{"-- closed /dev/ttyUSB0", "-- exit status 0"};
    // Two radios read at once: the notes and lines of each carry its port.
    const QStringList twoPorts{
        "-- tmx9ctl read --port /dev/ttyUSB0 --port /dev/ttyUSB1 --trace trace.txt",
        "-- /dev/ttyUSB0: opened /dev/ttyUSB0 at 115200 baud, 8N1, no flow control",
        "-- /dev/ttyUSB1: opened /dev/ttyUSB1 at 115200 baud, 8N1, no flow control",
        toRadio(request, usb0),
        toRadio(request, usb1),
        fromRadio(first, usb0),
        fromRadio(older, usb1),
        fromRadio(table, usb0),
        "-- /dev/ttyUSB0: closed /dev/ttyUSB0",
        "-- /dev/ttyUSB1: closed /dev/ttyUSB1",
    };
    // The window's header notes carry no traffic.
    const QStringList windowHeader{
        "-- tmx9-config 0.0.2",
        "-- Debian GNU/Linux 12 (bookworm) (linux 6.1.0-18-amd64, x86_64), Qt 5.15.8",
        "-- started 2024-03-25 09:14:03 UTC; times are milliseconds since then",
    };
    // tmx9ctl write: the backup read, the write, the read-back.
    const QStringList ctlWrite =
        ctlRead + QStringList{toRadio(parameterFrame), fromRadio(ack),   toRadio(channelFrame),
                              fromRadio(ack),          toRadio(request), fromRadio(last),
                              fromRadio(table)};

    QTest::newRow("tmx9ctl, one port") << traceOf(ctlRead + ctlEnd) << "" << false << first << table
                                       << one << usb0 << QStringList{usb0};
    // A second request and answer later in the trace replace the first one, giving last with the
    // same table.
    QTest::newRow("two reads: the last counts")
        << traceOf(ctlRead + QStringList{toRadio(request), fromRadio(last), fromRadio(table)}) << ""
        << false << last << table << one << usb0 << QStringList{usb0};
    // ctlRead.mid(0, 4) keeps the three notes and the request, so here the table response comes
    // before the parameters.
    QTest::newRow("channel table first")
        << traceOf(ctlRead.mid(0, 4) + QStringList{fromRadio(table), fromRadio(first)}) << ""
        << false << first << table << "table first" << usb0 << QStringList{usb0};
    // With no port asked for, the expected recording is older on ttyUSB1. No table follows it, so
    // the table is empty and the answer is two.
    QTest::newRow("several ports: the last parameter response's")
        << traceOf(twoPorts) << "" << false << older << QByteArray() << two << usb1
        << QStringList{usb0, usb1};
    // Asking for ttyUSB0 gives that port's own response and table, even though ttyUSB1's lines are
    // interleaved.
    QTest::newRow("several ports, one asked for")
        << traceOf(twoPorts) << usb0 << false << first << table << one << usb0
        << QStringList{usb0, usb1};
    // The missing text names the asked port; compare the text without a port in the row with only
    // the tool's own lines.
    QTest::newRow("a port without a response")
        << traceOf(twoPorts) << "COM9" << false << QByteArray() << QByteArray() << two
        << "no complete parameter response from the radio on COM9" << QStringList{usb0, usb1};
    // The window names a port only when it opens it; a session may open several in turn.
    QTest::newRow("window log, two ports in turn")
        << traceOf(windowHeader + QStringList{"-- opened ttyUSB0 at 115200 baud", toRadio(request),
                                              fromRadio(first), fromRadio(table),
                                              "-- closed ttyUSB0", "-- opened ttyUSB1 at 9600 baud",
                                              toRadio(request), fromRadio(older),
                                              "-- closed ttyUSB1"})
        << "" << false << older << QByteArray() << two << "ttyUSB1"
        << QStringList{"ttyUSB0", "ttyUSB1"};
    // Lines end in CR LF here, and COM3 is asked for by name.
    QTest::newRow("window log on Windows")
        << traceOf(windowHeader + QStringList{"-- opened COM3 at 115200 baud", toRadio(request),
                                              fromRadio(table), fromRadio(first)},
                   "\r\n")
        << "COM3" << false << first << table << "table first"
        << "COM3" << QStringList{"COM3"};
    // As the receiver cut them: at a CR LF in the body, or never ended.
    QByteArray crLfInBody = last;
    // Two bytes at offset 26 become CR LF, so left(28) ends at that CR LF and mid(28) is the rest.
    // chopped(2) drops the real end, last + last runs two responses together, and table.left(100)
    // ends early. None of these counts, so the recording stays first with table.
    crLfInBody.replace(26, 2, kCrLf);
    QTest::newRow("cut responses do not count")
        << traceOf(ctlRead + QStringList{fromRadio(crLfInBody.left(28)),
                                         fromRadio(crLfInBody.mid(28)), fromRadio(last.chopped(2)),
                                         fromRadio(last + last),
                                         fromRadio(table.left(100) + kCrLf)})
        << "" << false << first << table << one << usb0 << QStringList{usb0};
    // A header with count 0 and no body still counts as a parameter response. The row expects it
    // paired with the table that came before it in the same read.
    const QByteArray noRegisters = response(QByteArray("$$RI\xB1\x00", 6), QByteArray());
    QTest::newRow("a parameter response of no registers")
        << traceOf(ctlRead + QStringList{fromRadio(noRegisters)}) << "" << false << noRegisters
        << table << "table first" << usb0 << QStringList{usb0};
    // The channel table of the read before tells nothing of the order, and may be another
    // radio's: the two are not one answer.
    QTest::newRow("a read without its channel table")
        << traceOf(ctlRead + QStringList{toRadio(request), fromRadio(last)}) << "" << false << last
        << table << two << usb0 << QStringList{usb0};
    QTest::newRow("another radio's parameters in the answer")
        << traceOf(ctlRead + QStringList{fromRadio(last)}) << "" << false << last << table << two
        << usb0 << QStringList{usb0};
    // With no note naming a port, the recording's port and the single listed port are both empty
    // strings.
    QTest::newRow("no note names the port")
        << traceOf({fromRadio(first), fromRadio(table)}) << "" << false << first << table << one
        << "" << QStringList{""};
    // Only lines sent to the radio and a note are present. recordedPorts gives an empty list even
    // though the note opens COM3, and the missing text names no port.
    QTest::newRow("the tool's own lines only")
        << traceOf({toRadio(first), toRadio(table), "-- opened COM3 at 115200 baud"}) << "" << false
        << QByteArray() << QByteArray() << two << "no complete parameter response from the radio"
        << QStringList{};
    // Hex is hex in either case; the layout is otherwise the writer's.
    QStringList lowerCase = ctlRead;
    // Hex starts at column 18 of an untagged traffic line and runs up to the two spaces before the
    // summary. Only that span is lowered, and notes are left alone.
    for (QString &line : lowerCase) {
        if (!line.startsWith("--"))
            line.replace(18, line.indexOf("  ", 18) - 18,
                         line.mid(18, line.indexOf("  ", 18) - 18).toLower());
    }
    QTest::newRow("lower-case hex")
        << traceOf(lowerCase) << "" << false << first << table << one << usb0 << QStringList{usb0};

    // Before the first write: what the radio held until then, not its read-back.
    QTest::newRow("a write: the last read is its read-back")
        << traceOf(ctlWrite + ctlEnd) << "" << false << last << table << one << usb0
        << QStringList{usb0};
    // The same trace with beforeWrite set gives first, the read ahead of the parameter frame,
    // instead of last.
    QTest::newRow("before a write: its backup read")
        << traceOf(ctlWrite + ctlEnd) << "" << true << first << table << one << usb0
        << QStringList{usb0};
    // The window reads when it opens the port; Read Config may come before Write default (the
    // channel table frame first) and after it.
    QTest::newRow("before a write: the window's last read before it")
        << traceOf(windowHeader + QStringList{"-- opened ttyUSB0 at 115200 baud", toRadio(request),
                                              fromRadio(first), fromRadio(table), toRadio(request),
                                              fromRadio(table), fromRadio(older),
                                              toRadio(channelFrame), fromRadio(ack),
                                              toRadio(parameterFrame), toRadio(request),
                                              fromRadio(last), fromRadio(table)})
        << "" << true << older << table << "table first"
        << "ttyUSB0" << QStringList{"ttyUSB0"};
    // The expected recording is first with its table, from the third request. Neither the lone
    // last after the second request nor the last after the table is taken.
    QTest::newRow("before a write: the last whole read")
        << traceOf(ctlRead + QStringList{toRadio(request), fromRadio(last), toRadio(request),
                                         fromRadio(first), fromRadio(table), fromRadio(last),
                                         toRadio(parameterFrame), toRadio(request),
                                         fromRadio(older), fromRadio(table)})
        << "" << true << first << table << one << usb0 << QStringList{usb0};
    // Each port's own write: one radio's backup read may come after another's write.
    const QStringList twoWrites{
        toRadio(request, usb0), toRadio(request, usb1),        fromRadio(first, usb0),
        fromRadio(table, usb0), toRadio(parameterFrame, usb0), fromRadio(older, usb1),
        fromRadio(table, usb1), toRadio(parameterFrame, usb1), toRadio(request, usb0),
        fromRadio(last, usb0),  fromRadio(table, usb0),
    };
    // Asking for ttyUSB0 gives its read before its own write, even though ttyUSB1's responses fall
    // in between.
    QTest::newRow("before a write, several ports")
        << traceOf(twoWrites) << usb0 << true << first << table << one << usb0
        << QStringList{usb0, usb1};
    // With no port asked for, the result is older on ttyUSB1, whose read comes later in the trace
    // than ttyUSB0's.
    QTest::newRow("before a write, several ports: the last whole read's")
        << traceOf(twoWrites) << "" << true << older << table << one << usb1
        << QStringList{usb0, usb1};
    QTest::newRow("before a write: a log without one")
        << traceOf(ctlRead + ctlEnd) << "" << true << QByteArray() << QByteArray() << two
        << "no write to the radio" << QStringList{usb0};
    // mid(0, 7) stops before ttyUSB1's parameter frame, so that port has reads but no write.
    QTest::newRow("before a write: a port without one")
        << traceOf(twoWrites.mid(0, 7)) << usb1 << true << QByteArray() << QByteArray() << two
        << "no write to the radio on /dev/ttyUSB1" << QStringList{usb0, usb1};
    // ctlRead.mid(0, 5) keeps the request and first but drops the table, so no whole read comes
    // before the write.
    QTest::newRow("before a write: no whole read before it")
        << traceOf(ctlRead.mid(0, 5) + QStringList{toRadio(parameterFrame), toRadio(request),
                                                   fromRadio(last), fromRadio(table)})
        << "" << true << QByteArray() << QByteArray() << two
        << "no complete read of the radio before its first write" << QStringList{usb0};
    QTest::newRow("before a write: another radio's parameters in the answer")
        << traceOf(ctlRead + QStringList{fromRadio(last), toRadio(parameterFrame)}) << "" << true
        << QByteArray() << QByteArray() << two
        << "no complete read of the radio before its first write" << QStringList{usb0};
}

// A trace or a window log gives back the radio it recorded: tmx9-sim --replay and
// tmx9ctl read --from-trace both stand on this.
void FramesTest::traceRecordings()
{
    QFETCH(QByteArray, trace);
    QFETCH(QString, port);
    QFETCH(bool, beforeWrite);
    QFETCH(QByteArray, parameters);
    QFETCH(QByteArray, channelTable);
    QFETCH(QString, answer);
    QFETCH(QString, recordedPort);
    QFETCH(QStringList, ports);

    // The trace is parsed once, and both the port list and the recording are taken from the same
    // entries.
    const QVector<PortEntry> entries = parseTrace(trace);
    QCOMPARE(recordedPorts(entries), ports);
    QString missing;
    // An empty column becomes a null QString, the value that asks for any port.
    const QString asked = port.isEmpty() ? QString() : port;
    const auto recording = beforeWrite ? recordingBeforeWrite(entries, asked, &missing)
                                       : lastRecording(entries, asked, &missing);
    // A recording is expected exactly when the row gives parameters; otherwise missing must carry
    // the row's text.
    QCOMPARE(bool(recording), !parameters.isEmpty());
    if (!recording) {
        QCOMPARE(missing, recordedPort);
        return;
    }
    QCOMPARE(recording->parameterResponse.toHex(' '), parameters.toHex(' '));
    QCOMPARE(recording->channelTableResponse.toHex(' '), channelTable.toHex(' '));
    // Folds the two flags into the column's three words. channelTableFirst is consulted only when
    // oneAnswer is set.
    QCOMPARE(!recording->oneAnswer          ? QStringLiteral("two")
             : recording->channelTableFirst ? QStringLiteral("table first")
                                            : QStringLiteral("parameters first"),
             answer);
    QCOMPARE(recording->port, recordedPort);
}

QTEST_APPLESS_MAIN(FramesTest)
#include "tst_frames.moc"
