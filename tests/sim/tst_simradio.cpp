// The simulated radio seen from the tool's end of the line: what it answers decodes to the state
// it holds, and what the tool's write plans send changes that state as intended.
#include "rawclient.h"
#include "simradio.h"
#include "textcommands.h"

#include "codes.h"
#include "describe.h"
#include "frames.h"
#include "plans.h"
#include "receiver.h"
#include "registers.h"

#include <QBuffer>
#include <QSignalSpy>
#include <QTest>

#include "waits.h"
#include <fcntl.h>
#include <unistd.h>

using tmx9sim::Firmware;
using tmx9sim::SimRadio;

// Registering these types lets the data-driven tests below use them as QTest columns and read them
// back with QFETCH.
Q_DECLARE_METATYPE(Firmware)
Q_DECLARE_METATYPE(tmx9::RadioSettings)
Q_DECLARE_METATYPE(tmx9::TransmissionPlan)

namespace {

// Builds a settings record in which only modulation and air rate vary, so rows differ just where
// the test means them to. The ten frequencies start at 200.0125 and step by 30 with four decimals:
// channel 0 gives "200.0125" and channel 9 gives "470.0125".
tmx9::RadioSettings makeSettings(const QString &modulation, const QString &airBaud)
{
    tmx9::RadioSettings settings;
    settings.modulation = modulation;
    settings.protocol = QStringLiteral("South");
    settings.power = QStringLiteral("L");
    settings.channel = QStringLiteral("7");
    settings.airBaud = airBaud;
    settings.serialBaud = QStringLiteral("9600");
    settings.repeater = QStringLiteral("enable");
    settings.workMode = QStringLiteral("RX");
    // Only ten channels are set here. readAnswerDecodesToState checks these ten against the table
    // and takes the other ten as the radio reports them.
    for (int channel = 0; channel < 10; ++channel)
        settings.frequencies << QString::number(200.0 + 30.0 * channel + 0.0125, 'f', 4);
    return settings;
}

// Every setting as the window would show it, frequencies last.
QStringList fieldsOf(const tmx9::RadioSettings &s)
{
    // One flat list means a single QCOMPARE covers every field and frequency, and a failure shows
    // the first position that differs.
    return QStringList{s.modulation, s.protocol,   s.power,    s.channel,
                       s.airBaud,    s.serialBaud, s.repeater, s.workMode} +
           s.frequencies;
}

// Each bool comparison adds 0 or 1, so the result is how many lines classify as that kind.
int countKind(const QList<QByteArray> &lines, tmx9::LineKind kind)
{
    int count = 0;
    for (const QByteArray &line : lines)
        count += tmx9::classify(line) == kind;
    return count;
}

// The tool's own way of writing: each step's bytes, then its wait, the plan's own timing.
void runPlan(RawClient &client, const tmx9::TransmissionPlan &plan)
{
    // Steps go out in plan order. Each step's wait is spent before the next step's bytes are sent,
    // so the radio sees the plan's own spacing.
    for (const tmx9::PlanStep &step : plan) {
        client.send(step.bytes);
        client.idle(step.waitMs);
    }
}

// The bytes of all the pieces, as the radio reads them: each piece waits until the radio has
// read the one before, so that they arrive apart.
void sendApart(RawClient &client, const SimRadio &radio, const QList<QByteArray> &pieces)
{
    // This is the running total of bytes handed to the client. Each piece waits until the radio's
    // ToRadio traffic adds up to at least this much. For pieces of 5, 40 and the rest, it waits
    // for 5 bytes, then 45, then all of them.
    qint64 sent = 0;
    for (const QByteArray &piece : pieces) {
        client.send(piece);
        sent += piece.size();
        // The lambda is called inside the macro, so the sum is computed afresh on every retry, not
        // once.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                qint64 read = 0;
                for (const tmx9sim::TrafficEntry &entry : radio.traffic())
                    read += entry.direction == tmx9sim::TrafficEntry::Direction::ToRadio
                                ? entry.bytes.size()
                                : 0;
                return read >= sent;
            }(),
            testwaits::mustHappenMs);
    }
}

} // namespace

// Each slot builds its own SimRadio and RawClient, so there is no init or cleanup and no state
// carries from one test to the next. Every slot with a _data partner runs once per row.
class TestSimRadio : public QObject
{
    Q_OBJECT

private slots:
    void readAnswerDecodesToState_data();
    void readAnswerDecodesToState();
    void writePlansChangeState_data();
    void writePlansChangeState();
    void framesNotApplied_data();
    void framesNotApplied();
    void cutsFramesByLength_data();
    void cutsFramesByLength();
    void textCommands_data();
    void textCommands();
    void stopHangsUpAndStartOpensAgain();
    void answersWaitForAClosedPort_data();
    void answersWaitForAClosedPort();
    void trafficIsRecordedAndLogged();
    void hearsOnlyItsOwnRate_data();
    void hearsOnlyItsOwnRate();
    void rateChangingWriteSwitchesAfterTheAck_data();
    void rateChangingWriteSwitchesAfterTheAck();
};

// Each firmware is paired with settings its reader accepts, and each is tried with both answer
// orders. The row names give the parameter response's declared length for that firmware.
void TestSimRadio::readAnswerDecodesToState_data()
{
    QTest::addColumn<Firmware>("firmware");
    QTest::addColumn<bool>("channelTableFirst");
    QTest::addColumn<tmx9::RadioSettings>("settings");

    const auto fsk = makeSettings(QStringLiteral("FSK"), QStringLiteral("19200"));
    // An older radio's reader knows only two LoRa rates.
    const auto lora = makeSettings(QStringLiteral("LORA"), QStringLiteral("18000"));
    QTest::newRow("N=69, parameters first") << Firmware::New << false << fsk;
    QTest::newRow("N=69, channel table first") << Firmware::New << true << fsk;
    QTest::newRow("N=68, parameters first") << Firmware::Old << false << lora;
    QTest::newRow("N=68, channel table first") << Firmware::Old << true << lora;
}

// Loads known settings, serial number and firmware version into the radio and sends one read
// request. It then decodes both answers the way the tool does and checks they give back exactly
// what the radio holds.
void TestSimRadio::readAnswerDecodesToState()
{
    QFETCH(Firmware, firmware);
    QFETCH(bool, channelTableFirst);
    QFETCH(tmx9::RadioSettings, settings);

    SimRadio radio;
    radio.setFirmware(firmware);
    QVERIFY(radio.setSettings(settings));
    radio.setSerialNumber(QStringLiteral("AB1234"));
    radio.setFirmwareVersion(QStringLiteral("V9.87"));
    radio.setChannelTableFirst(channelTableFirst);
    QVERIFY(radio.start());
    RawClient client(radio.slavePath(), 9600);
    QVERIFY(client.isOpen());

    client.send(tmx9::readRequest());
    QVERIFY(client.waitForLines(2));
    QVERIFY(client.waitForAllSentBy(radio));
    QCOMPARE(client.lines().size(), 2);

    // The order flag decides which of the two lines is the parameter response and which is the
    // channel table.
    const QByteArray parameters = client.lines().at(channelTableFirst ? 1 : 0);
    const QByteArray channels = client.lines().at(channelTableFirst ? 0 : 1);
    QCOMPARE(tmx9::classify(parameters), tmx9::LineKind::Parameters);
    QCOMPARE(tmx9::classify(channels), tmx9::LineKind::ChannelTable);
    // The declared length must follow the firmware: 69 for New, 68 for Old.
    QCOMPARE(tmx9::declaredLength(parameters), firmware == Firmware::New ? 69 : 68);
    // The last byte of each line must equal the checksum of everything before it.
    for (const QByteArray &line : {parameters, channels})
        QCOMPARE(tmx9::checksum(line.chopped(1)), static_cast<unsigned char>(line.back()));

    const auto report = tmx9::decodeParameters(parameters);
    QVERIFY(report);
    QCOMPARE(report->serialNumber, QStringLiteral("AB1234"));
    QCOMPARE(report->firmware, QStringLiteral("V9.87"));
    tmx9::RadioSettings decoded = report->settings;
    // Any row other than Channel that decoded to a null string is set to "?" before the
    // comparison. A field the decoder left out then shows up as a mismatch.
    for (const tmx9::Setting &row : tmx9::settingRows()) {
        if (row.field != tmx9::Field::Channel && (decoded.*row.member).isNull())
            decoded.*row.member = QStringLiteral("?");
    }
    // The table holds twenty frequencies. The first ten must match those set, and the last ten are
    // compared with themselves.
    decoded.frequencies = tmx9::decodeChannelTable(channels);
    QCOMPARE(decoded.frequencies.size(), 20);
    QCOMPARE(fieldsOf(decoded), fieldsOf(settings) + decoded.frequencies.mid(10));
    // Answering a read must leave the radio's own settings as they were.
    QCOMPARE(fieldsOf(radio.settings()), fieldsOf(settings));
    QCOMPARE(radio.readRequests(), 1);
}

// Each row pairs a write plan with its start and end settings. It also gives the byte values
// expected at offsets 65 and 66 of the parameter block.
void TestSimRadio::writePlansChangeState_data()
{
    QTest::addColumn<tmx9::RadioSettings>("before");
    QTest::addColumn<tmx9::TransmissionPlan>("plan");
    QTest::addColumn<tmx9::RadioSettings>("after");
    QTest::addColumn<int>("modulationRegister");
    QTest::addColumn<int>("fskAirBaudRegister");

    const auto fsk19200 = makeSettings(QStringLiteral("FSK"), QStringLiteral("19200"));
    auto fsk9600 = makeSettings(QStringLiteral("FSK"), QStringLiteral("9600"));
    fsk9600.protocol = QStringLiteral("MAC");
    const auto lora = makeSettings(QStringLiteral("LORA"), QStringLiteral("3500"));
    const auto defaults = tmx9::defaultSettings();

    QTest::newRow("write default")
        << fsk19200 << tmx9::writeDefaultPlan() << defaults << 0x30 << 0x31;
    QTest::newRow("write config, FSK 19200")
        << defaults << tmx9::writeConfigPlan(fsk19200) << fsk19200 << 0x31 << 0x31;
    QTest::newRow("write config, FSK 9600")
        << fsk19200 << tmx9::writeConfigPlan(fsk9600) << fsk9600 << 0x31 << 0x30;
    QTest::newRow("write config, LORA 3500")
        << fsk9600 << tmx9::writeConfigPlan(lora) << lora << 0x30 << 0x30;
}

// Runs a write plan with the tool's own timing. It then checks the radio's settings, the two
// register bytes and the acknowledgements.
void TestSimRadio::writePlansChangeState()
{
    QFETCH(tmx9::RadioSettings, before);
    QFETCH(tmx9::TransmissionPlan, plan);
    QFETCH(tmx9::RadioSettings, after);
    QFETCH(int, modulationRegister);
    QFETCH(int, fskAirBaudRegister);

    SimRadio radio;
    QVERIFY(radio.setSettings(before));
    // The plans change the serial rate too; here only what lands in the registers counts.
    radio.setAnyBaud(true);
    QVERIFY(radio.start());
    RawClient client(radio.slavePath());
    QVERIFY(!plan.isEmpty());
    runPlan(client, plan);
    // Every plan step must arrive as one received line before anything is judged.
    QTRY_COMPARE_WITH_TIMEOUT(radio.receivedLines().size(), plan.size(), testwaits::mustHappenMs);
    QVERIFY(client.waitForAllSentBy(radio));

    QCOMPARE(fieldsOf(radio.settings()), fieldsOf(after));
    QCOMPARE(uchar(radio.parameterBlock().at(65)), uchar(modulationRegister));
    QCOMPARE(uchar(radio.parameterBlock().at(66)), uchar(fskAirBaudRegister));
    // Each frame goes out twice and each copy is acknowledged.
    QCOMPARE(radio.writesApplied(), 4);
    // The acknowledgement count is taken both from the radio's record and from what the client
    // got.
    QCOMPARE(radio.acknowledgements(), 4);
    QCOMPARE(countKind(client.lines(), tmx9::LineKind::WriteAck), 4);
    // A write plan must never make the radio send read responses.
    QCOMPARE(countKind(client.lines(), tmx9::LineKind::Parameters), 0);
    QCOMPARE(countKind(client.lines(), tmx9::LineKind::ChannelTable), 0);
    for (const QByteArray &line : client.lines()) {
        if (tmx9::classify(line) == tmx9::LineKind::WriteAck)
            QVERIFY(!line.startsWith(QByteArray("$$RJ\x1B")));
    }
}

// Builds four frames the radio must refuse, each wrong in one way only.
void TestSimRadio::framesNotApplied_data()
{
    QTest::addColumn<QByteArray>("frame");

    QByteArray badChecksum = tmx9::buildWriteFrame(0x07, QByteArray("\x31\x34", 2));
    // The checksum sits just before the last two bytes. Flipping its low bit leaves the rest of
    // the frame as built.
    badChecksum[badChecksum.size() - 3] = char(badChecksum.at(badChecksum.size() - 3) ^ 0x01);
    QByteArray radioMarker = tmx9::buildWriteFrame(0x07, QByteArray("\x31", 1));
    // Byte 4 is set to the radio's marker and the checksum is recomputed, so only the marker is
    // wrong.
    radioMarker[4] = char(tmx9::kRadioMarker);
    radioMarker[radioMarker.size() - 3] =
        char(tmx9::checksum(radioMarker.left(radioMarker.size() - 3)));

    QTest::newRow("wrong checksum") << badChecksum;
    QTest::newRow("not the tool's marker") << radioMarker;
    // Both of these frames carry a valid checksum but are addressed past the end of what they
    // write, as the row names say.
    QTest::newRow("past the end of the channel table")
        << tmx9::buildWriteFrame(0xFF, QByteArray("45405004550500"));
    QTest::newRow("past the end of the parameter block")
        << tmx9::buildWriteFrame(0x40, QByteArray(8, '\x01'));
}

// After a refused frame, nothing must come back and neither block may change. A good write sent
// afterwards must then be applied.
void TestSimRadio::framesNotApplied()
{
    QFETCH(QByteArray, frame);

    SimRadio radio;
    QVERIFY(radio.start());
    RawClient client(radio.slavePath());
    const QByteArray block = radio.parameterBlock();
    const QByteArray records = radio.channelRecords();

    client.send(frame);
    // The radio must first have taken the frame as a line, or the empty answer below proves
    // nothing.
    QTRY_COMPARE_WITH_TIMEOUT(radio.receivedLines().size(), 1, testwaits::mustHappenMs);
    // An answer would have left as the frame was handled.
    QVERIFY(client.waitForAllSentBy(radio));
    QCOMPARE(client.received(), QByteArray());
    QCOMPARE(radio.parameterBlock(), block);
    QCOMPARE(radio.channelRecords(), records);
    // A refused frame must not count as a write.
    QCOMPARE(radio.writesApplied(), 0);

    // The line is not stuck: a good frame after it is applied.
    client.send(tmx9::buildWriteFrame(0x07, QByteArray("\x31", 1)));
    QVERIFY(client.waitForLines(1));
    QCOMPARE(tmx9::classify(client.lines().at(0)), tmx9::LineKind::WriteAck);
    QCOMPARE(radio.settings().workMode, QStringLiteral("RX"));
}

// Each row lists the pieces, sent one at a time, with the acknowledgements and read responses they
// must produce. This tests that frames are cut by their length byte, not by CR LF.
void TestSimRadio::cutsFramesByLength_data()
{
    QTest::addColumn<QList<QByteArray>>("pieces"); // each read by the radio apart
    QTest::addColumn<int>("acks");
    QTest::addColumn<int>("responses");

    // A write at address 20 whose data is CR LF CR LF. Cutting at the first CR LF would break it.
    const QByteArray crLfData = tmx9::buildWriteFrame(20, QByteArray("\r\n\r\n", 4));
    const QByteArray channels = QByteArray::fromHex(tmx9::kDefaultChannelTableHex);
    const QByteArray request = tmx9::readRequest();
    const QByteArray write = tmx9::buildWriteFrame(0x07, QByteArray("\x31", 1));
    // A write frame whose length byte says more, or less, than it holds; its checksum as sent.
    const auto withLength = [&write](int length) {
        QByteArray frame = write;
        frame[5] = char(length);
        frame[frame.size() - 3] = char(tmx9::checksum(frame.left(frame.size() - 3)));
        return frame;
    };

    QTest::newRow("CR LF inside the data") << QList<QByteArray>{crLfData} << 1 << 0;
    QTest::newRow("frame in three pieces")
        << QList<QByteArray>{channels.left(5), channels.mid(5, 40), channels.mid(45)} << 1 << 0;
    // The request gives two responses and the write gives one acknowledgement. The text command
    // adds no line, since command replies are off in this test.
    QTest::newRow("two frames and a command in one piece")
        << QList<QByteArray>{request + crLfData + QByteArray(textcommands::kSetFsk)} << 1 << 2;
    // Junk that ends in a CR must not stop the request after it from being answered.
    QTest::newRow("noise before a request")
        << QList<QByteArray>{QByteArray("\x00\xFFxy\r", 5) + request} << 0 << 2;
    // A port closed mid-write leaves half a frame; the request after it must still be answered.
    QTest::newRow("truncated frame, then a request")
        << QList<QByteArray>{channels.left(30), request} << 0 << 2;
    QTest::newRow("truncated command, then a request")
        << QList<QByteArray>{QByteArray("$$01SET FS"), request} << 0 << 2;
    // A wrong length byte must not take the next frame down with it.
    QTest::newRow("length byte too long, then a frame")
        << QList<QByteArray>{withLength(40) + write} << 1 << 0;
    QTest::newRow("length byte too short, then a frame")
        << QList<QByteArray>{withLength(1) + write} << 1 << 0;
}

// With command replies off, only frame answers reach the client. Their counts must match the row,
// and no other line may appear.
void TestSimRadio::cutsFramesByLength()
{
    QFETCH(QList<QByteArray>, pieces);
    QFETCH(int, acks);
    QFETCH(int, responses);

    SimRadio radio;
    // Turning replies off keeps text commands out of the line count.
    radio.setCommandReplies(false);
    QVERIFY(radio.start());
    RawClient client(radio.slavePath());
    sendApart(client, radio, pieces);
    // The result is not checked here. The counts below decide the test.
    client.waitForLines(acks + responses);
    // No more lines are to come: a fixed wait.
    client.idle(100);

    QCOMPARE(countKind(client.lines(), tmx9::LineKind::WriteAck), acks);
    QCOMPARE(countKind(client.lines(), tmx9::LineKind::Parameters) +
                 countKind(client.lines(), tmx9::LineKind::ChannelTable),
             responses);
    QCOMPARE(client.lines().size(), acks + responses);
    // When the piece holds address byte 0x14 (20) followed by CR LF CR LF, those four bytes must
    // land at offset 20 of the block.
    if (pieces.first().contains(QByteArray("\x14\r\n\r\n", 5)))
        QCOMPARE(radio.parameterBlock().mid(20, 4), QByteArray("\r\n\r\n"));
}

// Each row gives the firmware, the command bytes, how the last reply line must start, and the
// register bytes expected afterwards.
void TestSimRadio::textCommands_data()
{
    QTest::addColumn<Firmware>("firmware");
    QTest::addColumn<QByteArray>("command");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<int>("modulationRegister"); // -1: block unchanged
    QTest::addColumn<int>("fskAirBaudRegister");

    QTest::newRow("SET FSK") << Firmware::New << QByteArray(textcommands::kSetFsk)
                             << QByteArray("OK") << 0x31 << 0x30;
    QTest::newRow("SET AIRBT 19200") << Firmware::New << QByteArray(textcommands::kSetAirBaud19200)
                                     << QByteArray("OK") << 0x30 << 0x31;
    // Two commands in one send. The last reply and the final registers come from the second one.
    QTest::newRow("SET LORA after FSK")
        << Firmware::New << QByteArray(textcommands::kSetFsk) + textcommands::kSetLora
        << QByteArray("OK") << 0x30 << 0x30;
    QTest::newRow("old radio refuses FSK")
        << Firmware::Old << QByteArray(textcommands::kSetFsk) << QByteArray("ERROR") << -1 << -1;
    QTest::newRow("old radio takes LORA, unchanged")
        << Firmware::Old << QByteArray(textcommands::kSetLora) << QByteArray("OK") << -1 << -1;
    QTest::newRow("old radio refuses AIRBT 9600")
        << Firmware::Old << QByteArray(textcommands::kSetAirBaud9600) << QByteArray("ERROR") << -1
        << -1;
    QTest::newRow("unknown command")
        << Firmware::New << QByteArray("$$01SET FM\r\n") << QByteArray("ERROR") << -1 << -1;
    QTest::newRow("radio information") << Firmware::New << QByteArray(tmx9::kLogRadioInfo)
                                       << QByteArray("TMX9 SN AB1234") << -1 << -1;
}

// One reply line is expected for each CR LF in the command bytes. Only the last line is checked
// against the row's reply.
void TestSimRadio::textCommands()
{
    QFETCH(Firmware, firmware);
    QFETCH(QByteArray, command);
    QFETCH(QByteArray, reply);
    QFETCH(int, modulationRegister);
    QFETCH(int, fskAirBaudRegister);

    SimRadio radio;
    radio.setFirmware(firmware);
    radio.setSerialNumber(QStringLiteral("AB1234"));
    QVERIFY(radio.start());
    const QByteArray block = radio.parameterBlock();
    RawClient client(radio.slavePath());
    const int commands = command.count("\r\n");
    client.send(command);
    QVERIFY(client.waitForLines(commands));
    QVERIFY(client.waitForAllSentBy(radio));

    QCOMPARE(client.lines().size(), commands);
    QVERIFY(client.lines().last().startsWith(reply));
    for (const QByteArray &line : client.lines()) {
        // Command replies must never look like frame responses: none contains "$$R", and all
        // classify as Dropped.
        QVERIFY(!line.contains("$$R"));
        QCOMPARE(tmx9::classify(line), tmx9::LineKind::Dropped);
    }
    // A value of -1 means the whole block must stay byte for byte as it was before the command.
    if (modulationRegister < 0) {
        QCOMPARE(radio.parameterBlock(), block);
    } else {
        QCOMPARE(uchar(radio.parameterBlock().at(65)), uchar(modulationRegister));
        QCOMPARE(uchar(radio.parameterBlock().at(66)), uchar(fskAirBaudRegister));
    }
}

// Stopping with a client open must emit stopped once and hang up that client's line. A later start
// must then serve a fresh client.
void TestSimRadio::stopHangsUpAndStartOpensAgain()
{
    SimRadio radio;
    QSignalSpy stopped(&radio, &SimRadio::stopped);
    QVERIFY(radio.start());
    {
        // This client sits in its own scope so it is closed before the radio starts again.
        RawClient client(radio.slavePath());
        radio.stop();
        QVERIFY(!radio.isRunning());
        QCOMPARE(stopped.count(), 1);
        QVERIFY(client.waitForHangUp());
    }
    QVERIFY(radio.start());
    RawClient client(radio.slavePath());
    client.send(tmx9::readRequest());
    QVERIFY(client.waitForLines(2));
}

// Each row says whether unread answers are dropped, and how many lines a client that opens again
// then receives.
void TestSimRadio::answersWaitForAClosedPort_data()
{
    QTest::addColumn<bool>("discard");
    QTest::addColumn<int>("linesOnReopen");
    QTest::newRow("kept") << false << 2;
    QTest::newRow("discarded") << true << 0;
}

// Uses a bare file descriptor, with no client and no rate set, to ask and hang up before reading.
// It then checks whether the answers survive until the port opens again.
void TestSimRadio::answersWaitForAClosedPort()
{
    QFETCH(bool, discard);
    QFETCH(int, linesOnReopen);

    SimRadio radio;
    radio.setAnyBaud(true); // a bare open() sets no rate
    QVERIFY(radio.start());
    {
        // Asks, then closes the port before the answer can be read.
        const int fd = ::open(radio.slavePath().toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
        QVERIFY(fd >= 0);
        const QByteArray request = tmx9::readRequest();
        QCOMPARE(::write(fd, request.constData(), size_t(request.size())), ssize_t(request.size()));
        // The radio must have counted the request before the port closes, so its answers are
        // produced while nobody is reading.
        QTRY_COMPARE_WITH_TIMEOUT(radio.readRequests(), 1, testwaits::mustHappenMs);
        ::close(fd);
    }
    // In the "discarded" row, the answers still waiting are thrown away before the new client
    // opens.
    if (discard)
        radio.discardUnread();

    RawClient client(radio.slavePath());
    if (linesOnReopen > 0)
        QVERIFY(client.waitForLines(linesOnReopen));
    else
        client.idle(100); // nothing is to arrive: a fixed wait
    QCOMPARE(client.lines().size(), linesOnReopen);
}

// Checks that the traffic record holds every byte each way with timestamps. It also checks that
// the log names the line and summarises each message in order.
void TestSimRadio::trafficIsRecordedAndLogged()
{
    QBuffer log;
    log.open(QIODevice::WriteOnly);
    SimRadio radio;
    radio.setLogDevice(&log);
    QVERIFY(radio.start());
    RawClient client(radio.slavePath());

    // Every recorded entry must carry a time at or after this point on the radio's clock.
    const qint64 before = radio.elapsedNs();
    client.send(tmx9::readRequest());
    QVERIFY(client.waitForLines(2));

    QByteArray toRadio, fromRadio;
    for (const tmx9sim::TrafficEntry &entry : radio.traffic()) {
        QVERIFY(entry.timeNs >= before);
        (entry.direction == tmx9sim::TrafficEntry::Direction::ToRadio ? toRadio : fromRadio) +=
            entry.bytes;
    }
    QCOMPARE(toRadio, tmx9::readRequest());
    QCOMPARE(fromRadio, client.received());
    QCOMPARE(radio.receivedLines().size(), 1);
    // The received line is the request without its last two bytes.
    QCOMPARE(radio.receivedLines().at(0).bytes, tmx9::readRequest().chopped(2));

    // Lines beginning with "--" are skipped. Every other log line must parse as a trace line, and
    // their summaries are collected in order.
    const QStringList logLines = QString::fromUtf8(log.data()).split('\n', Qt::SkipEmptyParts);
    QStringList summaries;
    for (const QString &line : logLines) {
        if (line.startsWith(QLatin1String("--")))
            continue;
        const auto traffic = tmx9::parseTraceLine(line);
        QVERIFY2(traffic, qPrintable(line));
        summaries << traffic->summary;
    }
    QCOMPARE(summaries,
             (QStringList{QStringLiteral("read request"), QStringLiteral("parameter response N=69"),
                          QStringLiteral("channel table response")}));
    // The first log line must name the slave path.
    QVERIFY(logLines.first().contains(radio.slavePath()));
}

// Crosses four radio rates with every rate the tool searches. It adds two rows where the radio
// accepts any rate whatever the mismatch.
void TestSimRadio::hearsOnlyItsOwnRate_data()
{
    QTest::addColumn<int>("radioRate");
    QTest::addColumn<int>("toolRate");
    QTest::addColumn<bool>("anyBaud");

    const int radioRates[] = {115200, 38400, 19200, 9600};
    for (const int radioRate : radioRates) {
        for (const int toolRate : tmx9::kSearchRates)
            QTest::addRow("radio %d, tool %d", radioRate, toolRate)
                << radioRate << toolRate << false;
    }
    QTest::newRow("radio 9600, tool 115200, any rate") << 9600 << 115200 << true;
    QTest::newRow("radio 115200, tool 4800, any rate") << 115200 << 4800 << true;
}

// Sends one request at the tool's rate and one at the radio's. Only matching rates, or any-rate
// mode, may produce an answer to the first.
void TestSimRadio::hearsOnlyItsOwnRate()
{
    QFETCH(int, radioRate);
    QFETCH(int, toolRate);
    QFETCH(bool, anyBaud);

    QBuffer log;
    log.open(QIODevice::WriteOnly);
    SimRadio radio;
    radio.setLogDevice(&log);
    radio.setAnyBaud(anyBaud);
    auto settings = tmx9::defaultSettings();
    settings.serialBaud = QString::number(radioRate);
    QVERIFY(radio.setSettings(settings));
    QVERIFY(radio.start());
    RawClient client(radio.slavePath(), toolRate);

    // A request at the tool's rate, then one at the radio's: the radio handles them in order,
    // so once it has taken both, an answer to the first can no longer be on its way.
    client.send(tmx9::readRequest());
    QTRY_COMPARE_WITH_TIMEOUT(radio.receivedLines().size(), 1, testwaits::mustHappenMs);
    QVERIFY(client.setBaud(radioRate));
    client.send(tmx9::readRequest());
    QTRY_COMPARE_WITH_TIMEOUT(radio.receivedLines().size(), 2, testwaits::mustHappenMs);

    // When the rates differ and any-rate is off, the first request counts only as noise.
    const bool heard = anyBaud || toolRate == radioRate;
    QCOMPARE(radio.readRequests(), heard ? 2 : 1);
    // Each request the radio hears brings two response lines.
    QVERIFY(client.waitForLines(heard ? 4 : 2));
    QCOMPARE(countKind(client.lines(), tmx9::LineKind::Parameters), heard ? 2 : 1);
    const QString noise = QStringLiteral("noise: sent at %1 baud, the radio listens at %2 baud")
                              .arg(toolRate)
                              .arg(radioRate);
    // The noise log entry must name both rates, and it appears exactly when the first request went
    // unheard.
    QCOMPARE(QString::fromUtf8(log.data()).contains(noise), !heard);
}

// Each row moves the serial rate between two values, both up and down.
void TestSimRadio::rateChangingWriteSwitchesAfterTheAck_data()
{
    QTest::addColumn<QString>("oldRate");
    QTest::addColumn<QString>("newRate");
    QTest::newRow("115200 to 38400") << "115200"
                                     << "38400";
    QTest::newRow("115200 to 9600") << "115200"
                                    << "9600";
    QTest::newRow("19200 to 115200") << "19200"
                                     << "115200";
}

// Writes a parameter frame that changes the serial rate. The acknowledgement must come back at the
// old rate, and only then does the radio switch.
void TestSimRadio::rateChangingWriteSwitchesAfterTheAck()
{
    QFETCH(QString, oldRate);
    QFETCH(QString, newRate);

    QBuffer log;
    log.open(QIODevice::WriteOnly);
    SimRadio radio;
    radio.setLogDevice(&log);
    auto settings = tmx9::defaultSettings();
    settings.serialBaud = oldRate;
    QVERIFY(radio.setSettings(settings));
    QVERIFY(radio.start());
    RawClient client(radio.slavePath(), oldRate.toInt());

    settings.serialBaud = newRate;
    // The frame is built from the same settings with only the serial rate changed.
    const QByteArray frame = QByteArray::fromHex(tmx9::parameterFrameHex(settings).toLatin1());
    QVERIFY(!frame.isEmpty());
    client.send(frame);
    // The client is still at the old rate, so receiving the acknowledgement shows it left before
    // the switch.
    QVERIFY(client.waitForLines(1));
    QCOMPARE(tmx9::classify(client.lines().at(0)), tmx9::LineKind::WriteAck);
    QCOMPARE(radio.settings().serialBaud, newRate);
    QCOMPARE(radio.listeningRate(), newRate.toInt());
    // The acknowledgement went out before the switch.
    const QString text = QString::fromUtf8(log.data());
    const int ack = text.indexOf(QLatin1String("write ack"));
    QVERIFY(ack >= 0);
    QVERIFY(ack < text.indexOf(QStringLiteral("-- serial rate now %1 baud").arg(newRate)));

    // The tool's second copy and a read request, still at the old rate: noise.
    client.send(frame);
    QTRY_COMPARE_WITH_TIMEOUT(radio.receivedLines().size(), 2, testwaits::mustHappenMs);
    client.send(tmx9::readRequest());
    QTRY_COMPARE_WITH_TIMEOUT(radio.receivedLines().size(), 3, testwaits::mustHappenMs);
    QVERIFY(client.setBaud(newRate.toInt()));
    client.send(tmx9::readRequest());
    // Three lines in total: the one acknowledgement and the two responses to the request sent at
    // the new rate.
    QVERIFY(client.waitForLines(3));

    QCOMPARE(radio.writesApplied(), 1);
    QCOMPARE(radio.acknowledgements(), 1);
    QCOMPARE(radio.readRequests(), 1);
    // The second line is the first response, and it must decode with the new serial rate.
    const auto report = tmx9::decodeParameters(client.lines().at(1));
    QVERIFY(report);
    QCOMPARE(report->settings.serialBaud, newRate);
}

QTEST_GUILESS_MAIN(TestSimRadio)
#include "tst_simradio.moc"
