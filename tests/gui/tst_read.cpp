// Reading the radio's configuration through the real window, the pseudo-terminal and the
// simulated radio.
#include <QCheckBox>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>

#include "debugcapture.h"
#include "messageboxwatcher.h"
#include "ptypeer.h"
#include "responses.h"
#include "simradio.h"
#include "waits.h"
#include "windowdriver.h"

using tmx9sim::Faults;
using tmx9sim::Firmware;
using tmx9sim::SimRadio;

namespace {

// Builds a 140-byte channel table of twenty 7-digit records: each frequency loses its dot
// ("454.0500" becomes "4540500"), then "4000000" (400.0000) pads the rest. For example, two
// frequencies give 14 bytes plus 18 pads; the cut to 140 drops any records past the twentieth.
QByteArray records(const QStringList &frequencies)
{
    QByteArray out;
    for (const QString &f : frequencies)
        out += QString(f).remove('.').toLatin1();
    while (out.size() < 140)
        out += "4000000";
    return out.left(140);
}

// Reads channel edits 1 to 10 in order, so a test can compare the list against the settings'
// frequencies directly.
QStringList shownFrequencies(WindowDriver &driver)
{
    QStringList shown;
    for (int n = 1; n <= 10; ++n)
        shown << driver.channelEdit(n)->text();
    return shown;
}

// A parameter block of `length` registers with the default values and the given overrides.
QByteArray block(int length, const QVector<QPair<int, unsigned char>> &overrides = {})
{
    // A length of 69 or more picks the newer firmware's defaults and anything shorter the older,
    // so a block's length alone selects which register layout the window must decode.
    tmx9sim::RadioState state(length >= 69 ? Firmware::New : Firmware::Old);
    QByteArray bytes = state.parameterBlock();
    // Each override index must lie below `length`, since the write goes through the resized array.
    bytes.resize(length);
    for (const auto &[index, value] : overrides)
        bytes[index] = char(value);
    return bytes;
}

// A window with its port open on a scripted peer that has received the opening read request.
struct PeerRig
{
    // Members are destroyed in reverse order, so the watcher, tap and window go before the peer.
    PtyPeer radio;
    WindowDriver driver;
    PortTap tap;
    MessageBoxWatcher boxes;

    bool open()
    {
        driver.openPort(radio.slavePath());
        // Nine bytes is the length of the read request the window sends on opening, so a true
        // result means the window is waiting for an answer.
        return radio.waitForBytes(9);
    }
};

} // namespace

// Drives the real window against a simulated radio or a scripted peer and checks what each
// response puts into the form, which boxes it raises and what the window logs.
class ReadTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup()
    {
        // The shared flags are globals of the window code; each test starts with them false so
        // that one test's read or write cannot satisfy the next.
        QVERIFY(!QApplication::activeModalWidget());
        englishMode = false;
        readOk = false;
        writeOk = false;
    }

    // Opening the port alone must send one read request and fill every widget from the answer,
    // then confirm with a box.
    void openingFillsTheFormWithoutAClick()
    {
        SimRadio radio;
        QVERIFY(radio.start());
        tmx9::RadioSettings settings = tmx9::defaultSettings();
        settings.protocol = "MAC";
        settings.power = "L";
        settings.channel = "5";
        settings.airBaud = "18000";
        settings.serialBaud = "38400";
        settings.repeater = "enable";
        settings.workMode = "RX";
        // Index 9 is the tenth channel, so the comparison below checks the last edit, not only the
        // first.
        settings.frequencies[9] = "499.9999";
        QVERIFY(radio.setSettings(settings));
        radio.setSerialNumber("SN1234");
        radio.setFirmwareVersion("1.2.0");

        WindowDriver driver;
        MessageBoxWatcher boxes;
        // The window opens at the radio's own serial rate, so the simulated line and the port
        // agree.
        driver.openPort(radio.slavePath(), settings.serialBaud);
        QVERIFY(boxes.waitForCount(1));
        QCOMPARE(boxes.last().icon, QMessageBox::Information);
        QCOMPARE(boxes.last().title, QStringLiteral("information"));
        QCOMPARE(boxes.last().text, QStringLiteral("读取完成"));
        QCOMPARE(boxes.last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(boxes.last().parent, &driver.window());

        QCOMPARE(shownFrequencies(driver), settings.frequencies);
        // Modulation was not changed, so the default LORA is expected here.
        QCOMPARE(driver.combo("com_2")->currentText(), QStringLiteral("LORA"));
        QCOMPARE(driver.combo("com_3")->currentText(), QStringLiteral("MAC"));
        QCOMPARE(driver.combo("com_4")->currentText(), QStringLiteral("L"));
        QCOMPARE(driver.combo("com_5")->currentText(), QStringLiteral("5"));
        QCOMPARE(driver.combo("com_6")->currentText(), QStringLiteral("18000"));
        QCOMPARE(driver.combo("com_7")->currentText(), QStringLiteral("38400"));
        QCOMPARE(driver.combo("com_8")->currentText(), QStringLiteral("enable"));
        QCOMPARE(driver.combo("com_9")->currentText(), QStringLiteral("RX"));
        QCOMPARE(driver.edit("lineEditSN")->text(), QStringLiteral("SN1234"));
        QCOMPARE(driver.edit("lineEditAPP")->text(), QStringLiteral("1.2.0"));
        QVERIFY(readOk);
        // Exactly one request: opening must not send a second read on its own.
        QCOMPARE(radio.readRequests(), 1);
    }

    void openingASilentRadioShowsNothing()
    {
        SimRadio radio;
        QVERIFY(radio.start());
        Faults silent;
        silent.silent = true;
        radio.setFaults(silent);
        WindowDriver driver;
        MessageBoxWatcher boxes;
        driver.openPort(radio.slavePath());
        // The single received line is the opening read request; after it the silent radio never
        // answers.
        QTRY_COMPARE_WITH_TIMEOUT(radio.receivedLines().size(), 1, testwaits::mustHappenMs);
        // Only an armed time-out could bring a box now, and opening arms none.
        QVERIFY(!driver.window().findChild<QTimer *>()->isActive());
        QCOMPARE(boxes.count(), 0);
    }

    void readConfig_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("text");
        QTest::newRow("completed, Chinese") << false << false << "读取完成";
        QTest::newRow("completed, English") << true << false << "Read completed";
        QTest::newRow("failed, Chinese") << false << true << "读取失败";
        QTest::newRow("failed, English") << true << true << "Read failed";
    }

    void readConfig()
    {
        QFETCH(bool, english);
        QFETCH(bool, silent);
        QFETCH(QString, text);

        SimRadio radio;
        QVERIFY(radio.start());
        Faults faults;
        faults.silent = silent;
        radio.setFaults(faults);
        WindowDriver driver;
        MessageBoxWatcher boxes;
        // The language box is set before opening so that both the opening box and the clicked
        // read's box use the chosen language.
        driver.window().findChild<QCheckBox *>("checkBox")->setChecked(english);
        driver.openPort(radio.slavePath());
        if (!silent)
            QVERIFY(boxes.waitForCount(1));
        // The opening read's box is dropped so that `boxes.last()` below can only be the clicked
        // read's result.
        boxes.clear();

        DebugCapture debug;
        QElapsedTimer clock;
        clock.start();
        // The read button sends a request and arms the window's time-out; a silent radio leaves
        // only that time-out to raise the failure box.
        driver.click("open_port_2");
        auto *timer = driver.window().findChild<QTimer *>();
        QVERIFY(silent || timer->interval() == 3000);
        // The elapsed time is taken when the box arrives, so it measures how long the window
        // waited before reporting.
        QVERIFY(boxes.waitForCount(1));
        const qint64 took = clock.elapsed();
        QCOMPARE(boxes.last().text, text);
        QCOMPARE(boxes.last().title, QStringLiteral("information"));
        if (silent) {
            // Never early: an answer at 2.9 s must still count.
            QVERIFY2(took >= 3000, qPrintable(QString::number(took)));
            QVERIFY(!readOk);
        } else {
            QVERIFY(readOk);
            QVERIFY(!timer->isActive()); // the time-out was stopped: no second box can come
            QCOMPARE(boxes.count(), 1);
        }
        QVERIFY(!timer->isActive());
    }

    // A time-out that fires after a read already succeeded must only log, clear the flag and raise
    // no box.
    void timeoutAfterACompletedReadOnlyLogs()
    {
        SimRadio radio;
        QVERIFY(radio.start());
        WindowDriver driver;
        MessageBoxWatcher boxes;
        driver.openPort(radio.slavePath());
        QVERIFY(boxes.waitForCount(1));
        QVERIFY(readOk);
        DebugCapture debug;
        driver.invoke("onTimeout");
        // The log line is the window's own text for "data received, no box needed".
        QCOMPARE(debug.debugLines(), QStringList{QStringLiteral("数据接收成功，无需弹窗。")});
        // The time-out consumes the success, so a later read without an answer would report
        // failure.
        QVERIFY(!readOk);
        QCOMPARE(boxes.count(), 1);
    }

    // Fragment 0 sends each response whole; otherwise the radio splits it into pieces of that many
    // bytes, 3 ms apart, so a frame can be cut anywhere, even inside its header.
    void responsesInEitherOrderAndInFragments_data()
    {
        QTest::addColumn<bool>("channelTableFirst");
        QTest::addColumn<int>("fragment");
        QTest::newRow("parameters first, whole") << false << 0;
        QTest::newRow("channel table first, whole") << true << 0;
        QTest::newRow("parameters first, 5-byte pieces") << false << 5;
        QTest::newRow("channel table first, 17-byte pieces") << true << 17;
    }

    void responsesInEitherOrderAndInFragments()
    {
        QFETCH(bool, channelTableFirst);
        QFETCH(int, fragment);
        SimRadio radio;
        QVERIFY(radio.start());
        tmx9::RadioSettings settings = tmx9::defaultSettings();
        settings.modulation = "FSK";
        settings.airBaud = "19200";
        settings.protocol = "South";
        settings.frequencies[0] = "200.0000";
        QVERIFY(radio.setSettings(settings));
        radio.setChannelTableFirst(channelTableFirst);
        Faults faults;
        faults.fragmentBytes = fragment;
        faults.fragmentGapMs = fragment ? 3 : 0;
        radio.setFaults(faults);

        WindowDriver driver;
        PortTap tap;
        tap.follow(radio);
        MessageBoxWatcher boxes;
        DebugCapture debug;
        driver.openPort(radio.slavePath());
        QVERIFY(boxes.waitForCount(1));
        QTRY_VERIFY_WITH_TIMEOUT(
            tap.caughtUp(), testwaits::mustHappenMs); // both responses are in, whichever came first
        QCOMPARE(boxes.count(), 1);
        // One "size " line shows the parameter frame was decoded once, however many pieces it came
        // in.
        QCOMPARE(debug.debugLines().filter(QRegularExpression("^size ")).size(), 1);
        QCOMPARE(shownFrequencies(driver), settings.frequencies);
        QCOMPARE(driver.combo("com_2")->currentText(), QStringLiteral("FSK"));
        QCOMPARE(driver.combo("com_3")->currentText(), QStringLiteral("South"));
        QCOMPARE(driver.combo("com_6")->currentText(), QStringLiteral("19200"));
        // The work-mode combo is only enabled for LORA, so FSK must disable it.
        QVERIFY(!driver.combo("com_9")->isEnabled());
    }

    void twoResponsesInOneChunk()
    {
        PeerRig rig;
        QVERIFY(rig.open());
        QStringList frequencies;
        for (int i = 0; i < 10; ++i)
            frequencies << QString::number(300 + i * 11.1111, 'f', 4);
        // Both frames go out in one write, so the window must split one read into two lines;
        // register 14 at 0x00 should show power L.
        rig.radio.send(tmx9sim::parameterResponse(block(69, {{14, 0x00}})) +
                       tmx9sim::channelTableResponse(records(frequencies)));
        QVERIFY(rig.boxes.waitForCount(1));
        QCOMPARE(rig.driver.combo("com_4")->currentText(), QStringLiteral("L"));
        QCOMPARE(shownFrequencies(rig.driver), frequencies);
    }

    void parameterResponses_data()
    {
        QTest::addColumn<QByteArray>("registers");
        // Starting from a known selection shows whether a code is decoded or ignored: an ignored
        // one leaves this value in place.
        QTest::addColumn<QString>("startAirBaud"); // selected before the response arrives
        QTest::addColumn<QStringList>("expected"); // com_2 com_3 com_4 com_6 com_7 com_8 com_9

        const QStringList defaults = {"LORA",   "Transparent", "H", "11000",
                                      "115200", "disable",     "TX"};
        QTest::newRow("N=68 reports LORA, ignores 65/66")
            << block(68, {{16, 0x34}}) << "19200"
            << QStringList{"LORA", "Transparent", "H", "18000", "115200", "disable", "TX"};
        QTest::newRow("N=68 knows no 6000")
            << block(68, {{16, 0x40}}) << "19200"
            << QStringList{"LORA", "Transparent", "H", "11000", "115200", "disable", "TX"};
        QTest::newRow("N=69 FSK: protocol from 8, rate from 66")
            << block(69, {{65, 0x31}, {66, 0x31}, {8, 0x32}, {16, 0x31}}) << "11000"
            << QStringList{"FSK", "TT450S", "H", "19200", "115200", "disable", "TX"};
        QTest::newRow("N=69 LORA 6000")
            << block(69, {{65, 0x30}, {16, 0x40}}) << "9600"
            << QStringList{"LORA", "Transparent", "H", "6000", "115200", "disable", "TX"};
        QTest::newRow("N=69 LORA 3500, protocol South from 8")
            << block(69, {{65, 0x30}, {16, 0x23}, {8, 0x34}}) << "11000"
            << QStringList{"LORA", "South", "H", "3500", "115200", "disable", "TX"};
        QTest::newRow("N=68 LORA, protocol MAC from 8")
            << block(68, {{8, 0x31}}) << "11000"
            << QStringList{"LORA", "MAC", "H", "11000", "115200", "disable", "TX"};
        // Every override here is a code the window does not know, so each widget keeps its prior
        // value.
        QTest::newRow("unknown codes leave widgets")
            << block(69, {{65, 0x39}, {17, 0x02}, {7, 0x32}, {15, 0x34}, {14, 0x80}, {8, 0x35}})
            << "18000"
            << QStringList{"LORA", "Transparent", "H", "18000", "115200", "disable", "TX"};
        QTest::newRow("codes of a changed radio")
            << block(69, {{7, 0x31}, {14, 0x00}, {15, 0x31}, {17, 0x01}, {13, 0x39}}) << "11000"
            << QStringList{"LORA", "Transparent", "L", "11000", "9600", "enable", "RX"};
        Q_UNUSED(defaults);
    }

    void parameterResponses()
    {
        QFETCH(QByteArray, registers);
        QFETCH(QString, startAirBaud);
        QFETCH(QStringList, expected);

        PtyPeer radio;
        WindowDriver driver;
        PortTap tap;
        // Set before opening, so the opening read cannot reset it afterwards.
        driver.combo("com_6")->setCurrentText(startAirBaud);
        driver.openPort(radio.slavePath());
        QVERIFY(radio.waitForBytes(9));
        DebugCapture debug;
        const QByteArray response = tmx9sim::parameterResponse(registers);
        radio.send(response);
        // Comparing the taken bytes with the whole response proves the window read all of it
        // before the widgets are checked.
        QTRY_COMPARE_WITH_TIMEOUT(
            tap.taken(), response,
            testwaits::mustHappenMs); // and shown: the window handles what it reads
        QStringList shown;
        for (const char *name : {"com_2", "com_3", "com_4", "com_6", "com_7", "com_8", "com_9"})
            shown << driver.combo(name)->currentText();
        QCOMPARE(shown, expected);
        // The work-mode combo's enabled state must follow the decoded modulation: enabled for
        // LORA, disabled otherwise.
        QCOMPARE(driver.combo("com_9")->isEnabled(), expected.first() == QLatin1String("LORA"));
        // The logged size excludes CR LF: five header bytes, the length byte, N registers and the
        // checksum make N + 7, so N = 69 logs "size 76      69".
        QCOMPARE(
            debug.debugLines(),
            QStringList{
                QStringLiteral("size %1      %2").arg(registers.size() + 7).arg(registers.size())});
    }

    void shortParameterResponse()
    {
        PeerRig rig;
        QVERIFY(rig.open());
        rig.driver.edit("lineEditSN")->setText("keep");
        DebugCapture debug;
        // One byte short: header, 68 registers but the length byte says 69, no checksum.
        QByteArray frame = tmx9sim::parameterResponse(block(69, {{14, 0x00}}));
        frame.remove(frame.size() - 3, 1); // drop the checksum: N + 6 bytes before CR LF
        // Before it, a bare header with no length byte at all: N reads as 0.
        const QByteArray bareHeader("$$RI\xB1\r\n", 7);
        // Three lines in one write: the bare header, the frame one byte short, and a good
        // 30-register frame that must still be decoded.
        rig.radio.send(bareHeader + frame + tmx9sim::parameterResponse(block(30, {{14, 0x00}})));
        // Five log lines are expected: a size and a refusal for each short line, then the size of
        // the good one.
        QTRY_COMPARE_WITH_TIMEOUT(debug.debugLines().size(), 5, testwaits::mustHappenMs);
        QCOMPARE(debug.debugLines(),
                 QStringList({"size 5      0", "Packet too short for expected length: 0",
                              "size 75      69", "Packet too short for expected length: 69",
                              "size 37      30"}));
        // The next line is handled: N = 30 has no text registers and still decodes 7 to 17.
        QCOMPARE(rig.driver.edit("lineEditSN")->text(), QString());
        // The application version is cleared the same way as the serial number, though N = 30
        // carries neither.
        QCOMPARE(rig.driver.edit("lineEditAPP")->text(), QString());
        QCOMPARE(rig.driver.combo("com_4")->currentText(), QStringLiteral("L"));
    }

    void recordRule()
    {
        PeerRig rig;
        QVERIFY(rig.open());
        for (int n = 1; n <= 10; ++n)
            rig.driver.channelEdit(n)->setText("old");

        // Third record unusable: only the first two are shown, the box still comes.
        QByteArray table = records({"454.0500", "455.0500"});
        // Offset 14 is the third 7-byte record; bytes of 0xFF there end the table, so channels
        // from 3 on keep "old".
        table.replace(14, 7, QByteArray(7, char(0xFF)));
        rig.radio.send(tmx9sim::channelTableResponse(table));
        QVERIFY(rig.boxes.waitForCount(1));
        QCOMPARE(shownFrequencies(rig.driver).mid(0, 3),
                 QStringList({"454.0500", "455.0500", "old"}));

        // 500.0000 is a frequency like any other; an unparsable record is skipped.
        QByteArray second = records({"500.0000", "200.0000", "312.3456"});
        // An unparsable third record is skipped rather than ending the table, so the first padding
        // record, 400.0000, moves up into channel 3.
        second.replace(14, 7, "4x4x4x4");
        rig.radio.send(tmx9sim::channelTableResponse(second));
        QVERIFY(rig.boxes.waitForCount(2));
        QCOMPARE(shownFrequencies(rig.driver).mid(0, 3),
                 QStringList({"500.0000", "200.0000", "400.0000"}));

        // Twenty valid records: the first ten are shown.
        QStringList twenty;
        // 210.0000 to 229.0000 fill exactly 140 bytes with no padding; only the first ten have
        // edits to go to.
        for (int i = 0; i < 20; ++i)
            twenty << QString::number(210 + i, 'f', 4);
        QByteArray all;
        for (const QString &f : twenty)
            all += QString(f).remove('.').toLatin1();
        rig.radio.send(tmx9sim::channelTableResponse(all));
        QVERIFY(rig.boxes.waitForCount(3));
        QCOMPARE(shownFrequencies(rig.driver), twenty.mid(0, 10));
    }

    void strayBytesSpoilTheNextResponse()
    {
        SimRadio radio;
        QVERIFY(radio.start());
        Faults faults;
        // These bytes come before the radio's answer and corrupt it, so the read cannot succeed.
        faults.strayBytes = "\x01\x02noise";
        radio.setFaults(faults);
        WindowDriver driver;
        MessageBoxWatcher boxes;
        driver.openPort(radio.slavePath());
        driver.click("open_port_2");
        QVERIFY(boxes.waitForCount(1));
        // The read can only fail here, so the single box must carry the failure text.
        QCOMPARE(boxes.last().text, QStringLiteral("读取失败"));
    }

    void bufferIsEmptiedWhenThePortOpens()
    {
        PeerRig rig;
        QVERIFY(rig.open());
        // No line end, so these bytes stay in the window's line buffer until something clears it.
        rig.radio.send("left over from another radio");
        QTRY_COMPARE_WITH_TIMEOUT(rig.tap.taken(), QByteArray("left over from another radio"),
                                  testwaits::mustHappenMs);
        // Closing and reopening the port must drop the held bytes; otherwise they would prefix the
        // table below and spoil it.
        rig.driver.click("open_port");
        rig.driver.openPort(rig.radio.slavePath());
        // Eighteen bytes are the two read requests, one from each opening, since nothing was
        // cleared in between.
        QVERIFY(rig.radio.waitForBytes(18));
        rig.radio.send(tmx9sim::channelTableResponse(records({"321.0000"})));
        QVERIFY(rig.boxes.waitForCount(1));
        QCOMPARE(rig.driver.channelEdit(1)->text(), QStringLiteral("321.0000"));
    }

    void floodWithoutLineEndsIsBounded()
    {
        PeerRig rig;
        QVERIFY(rig.open());
        const QByteArray noise(1000, 'z');
        for (int i = 0; i < 16; ++i) // four times what the window keeps of a line, no line end
            rig.radio.send(noise);
        QTRY_COMPARE_WITH_TIMEOUT(rig.tap.taken(), noise.repeated(16), testwaits::mustHappenMs);
        // The leading CR LF ends the noise line; the table after it must then decode as a line of
        // its own.
        rig.radio.send("\r\n" + tmx9sim::channelTableResponse(records({"333.3333"})));
        QVERIFY(rig.boxes.waitForCount(1));
        QCOMPARE(rig.driver.channelEdit(1)->text(), QStringLiteral("333.3333"));
    }

    void acknowledgementSetsWriteOk()
    {
        PeerRig rig;
        QVERIFY(rig.open());
        QVERIFY(!writeOk);
        // The acknowledgement marker may sit anywhere in a line; it sets `writeOk` and raises no
        // box.
        rig.radio.send("noise $$RJ anywhere\r\n");
        QTRY_VERIFY_WITH_TIMEOUT(writeOk, testwaits::mustHappenMs);
        QCOMPARE(rig.boxes.count(), 0);
    }

    void radioInformationCommand()
    {
        PeerRig rig;
        QVERIFY(rig.open());
        // Drops the opening read request, so only the information command is left to compare.
        rig.radio.clearReceived();
        rig.driver.invoke("on_open_port_5_clicked");
        // Nineteen bytes: the 17 characters of the command plus CR LF.
        QVERIFY(rig.radio.waitForBytes(19));
        QCOMPARE(rig.radio.received(), QByteArray("$$01LOG RADIOINFO\r\n"));
    }
};

// Creates the application and runs each private slot as a test, with `cleanup` after every one.
QTEST_MAIN(ReadTest)
#include "tst_read.moc"
