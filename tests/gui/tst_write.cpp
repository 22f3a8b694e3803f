// Write Config and Write default through the real window, against the simulated radio.
#include <QCheckBox>
#include <QTest>

#include "debugcapture.h"
#include "frames.h"
#include "messageboxwatcher.h"
#include "ptypeer.h"
#include "simradio.h"
#include "waits.h"
#include "windowdriver.h"

using tmx9sim::Faults;
using tmx9sim::SimRadio;

namespace {

// The exact parameter frame the radio must receive from Write default; hexStringOfTheDefaults
// expects the same hex in the window's debug line, so the two must change together.
const QByteArray kDefaultParameters =
    QByteArray::fromHex("2424524A1B0E07303332FFFFFF30FF35310001010F0D0A");
// The default channel table frame; Write default sends it before the parameter frame, while Write
// Config sends it after.
const QByteArray kDefaultChannels = QByteArray::fromHex(
    "2424524A1B478034353430353030343535303530303435363035303034353730353030343538303530303435393035"
    "303034363030353030343631303530303436323035303034363330353030C50D0A");

// Members are destroyed in reverse order of declaration, so the port recorder, the box watcher and
// the window all go before the simulated radio whose port they use.
struct Rig
{
    SimRadio radio;
    // Held by pointer so the window is only made once the radio has started and its port path
    // exists.
    std::unique_ptr<WindowDriver> driver;
    MessageBoxWatcher boxes;
    serialports::LineRecorder line; // what the window asks of the port once it is open

    // Opens the port; the radio's answer to the opening request fills the form.
    bool open(const Faults &faults = {})
    {
        // A radio that fails to start ends this before any window exists, and the caller's QVERIFY
        // reports it.
        if (!radio.start())
            return false;
        driver = std::make_unique<WindowDriver>();
        driver->openPort(radio.slavePath());
        // Opening the port sends a read request; the one box awaited here is that read's verdict.
        if (!boxes.waitForCount(1))
            return false;
        // Boxes, radio traffic and recorded port events from the opening read are cleared, so each
        // test sees only what its own clicks cause.
        boxes.clear();
        // Faults are applied only after the opening read, so that read is answered normally even
        // when the test wants a radio that never acknowledges or stays silent.
        radio.setFaults(faults);
        radio.clearTraffic();
        line.clear();
        return true;
    }

    // Received frames and lines with CR LF restored, and their arrival times in ms.
    QList<QByteArray> lines() const
    {
        // Only the bytes are returned, not arrival times; CR LF is appended so entries compare
        // equal to whole frames and commands.
        QList<QByteArray> out;
        for (const auto &entry : radio.receivedLines())
            out << entry.bytes + "\r\n";
        return out;
    }
};

} // namespace

class WriteTest : public QObject
{
    Q_OBJECT

private slots:
    // Fails if a test leaves a modal dialog open, and resets the window's shared flags so one
    // test's state cannot carry into the next.
    void cleanup()
    {
        QVERIFY(!QApplication::activeModalWidget());
        englishMode = false;
        writeOk = false;
        readOk = false;
    }

    // Each row lists the commands expected after the four frames: FSK rows send an AIRBT command
    // with the air rate, then FSK twice, while LORA sends its command twice.
    void writeConfigSequences_data()
    {
        QTest::addColumn<QString>("modulation");
        QTest::addColumn<QString>("airBaud");
        QTest::addColumn<QList<QByteArray>>("commands");
        QTest::newRow("LORA") << "LORA"
                              << "3500"
                              << QList<QByteArray>{"$$01SET LORA\r\n", "$$01SET LORA\r\n"};
        QTest::newRow("FSK 9600") << "FSK"
                                  << "9600"
                                  << QList<QByteArray>{"$$01SET AIRBT 9600\r\n", "$$01SET FSK\r\n",
                                                       "$$01SET FSK\r\n"};
        QTest::newRow("FSK 19200")
            << "FSK"
            << "19200"
            << QList<QByteArray>{"$$01SET AIRBT 19200\r\n", "$$01SET FSK\r\n", "$$01SET FSK\r\n"};
    }

    void writeConfigSequences()
    {
        QFETCH(QString, modulation);
        QFETCH(QString, airBaud);
        QFETCH(QList<QByteArray>, commands);

        Rig rig;
        QVERIFY(rig.open());
        WindowDriver &d = *rig.driver;
        // Only the air rate is chosen; the window's rules must then switch the modulation, e.g.
        // 9600 gives FSK.
        d.combo("com_6")->setCurrentText(airBaud); // the rules pick the modulation
        QCOMPARE(d.combo("com_2")->currentText(), modulation);

        // The expected frames come from the defaults with just these two fields changed, so any
        // other field the window sends differently fails the comparison.
        tmx9::RadioSettings expected = tmx9::defaultSettings();
        expected.modulation = modulation;
        expected.airBaud = airBaud;
        const QByteArray parameters =
            QByteArray::fromHex(tmx9::parameterFrameHex(expected).toLatin1());
        const QByteArray channels =
            QByteArray::fromHex(tmx9::channelTableFrameHex(expected).toLatin1());

        d.click("open_port_3");
        QVERIFY(rig.boxes.waitForCount(1));
        QCOMPARE(rig.boxes.last().text, QStringLiteral("写入完成"));
        QCOMPARE(rig.boxes.last().title, QStringLiteral("information"));
        QCOMPARE(rig.boxes.last().icon, QMessageBox::Information);

        // The port requests the window made must follow the plan's steps.
        verifyPlanRun(rig.line.events(), tmx9::writeConfigPlan(expected));
        // Frames reach the radio asynchronously, so this waits for all of them: four frames plus
        // the commands, e.g. 4 + 3 = 7 for FSK 9600.
        QTRY_COMPARE_WITH_TIMEOUT(rig.lines().size(), 4 + commands.size(), testwaits::mustHappenMs);
        // Each frame is sent twice, parameters first, then the commands in order.
        QCOMPARE(rig.lines(),
                 (QList<QByteArray>{parameters, parameters, channels, channels} + commands));
        QCOMPARE(rig.radio.settings().modulation, modulation);
        QCOMPARE(rig.radio.settings().airBaud, airBaud);
        // After a verdict is shown the flag is already cleared, as verdict also checks.
        QVERIFY(!writeOk);
    }

    void fskWithoutItsRatesSendsNoAirBaudCommand()
    {
        // Only reachable when the rules are bypassed; the write then sends no AIRBT but keeps
        // the wait before the FSK commands.
        tmx9::RadioSettings settings = tmx9::defaultSettings();
        settings.modulation = "FSK";
        settings.airBaud = "6000";
        const tmx9::TransmissionPlan plan = tmx9::writeConfigPlan(settings);
        // Without AIRBT the plan still waits 600 ms in total.
        QCOMPARE(tmx9::totalWaitMs(plan), 600);
        for (const tmx9::PlanStep &step : plan)
            QVERIFY(!step.bytes.startsWith("$$01SET AIRBT"));
    }

    // Rows cover an empty field, values above 500, just below 200 and just above 500, and text
    // that is not a number, each in a different field.
    void rejectedFrequencies_data()
    {
        QTest::addColumn<int>("bad");
        QTest::addColumn<QString>("text");
        QTest::newRow("empty lineEdit1") << 1 << "";
        QTest::newRow("600 in lineEdit3") << 3 << "600";
        QTest::newRow("199.9999 in lineEdit10") << 10 << "199.9999";
        QTest::newRow("500.0001 in lineEdit5") << 5 << "500.0001";
        QTest::newRow("not a number in lineEdit2") << 2 << "abc";
    }

    void rejectedFrequencies()
    {
        QFETCH(int, bad);
        QFETCH(QString, text);
        Rig rig;
        QVERIFY(rig.open());
        WindowDriver &d = *rig.driver;
        // Every field first gets a valid one-decimal value, 301.0 to 310.0, so only the chosen
        // field can fail.
        for (int n = 1; n <= 10; ++n)
            d.channelEdit(n)->setText(QString::number(300 + n, 'f', 1));
        d.channelEdit(bad)->setText(text);
        writeOk = true; // a rejected write leaves the flag alone

        d.click("open_port_3");
        QVERIFY(rig.boxes.waitForCount(1));
        QCOMPARE(rig.boxes.last().icon, QMessageBox::Warning);
        QCOMPARE(rig.boxes.last().title, QStringLiteral("Invalid Input"));
        QCOMPARE(rig.boxes.last().text,
                 QStringLiteral("lineEdit%1: Frequency must be between 200.0000-500.0000 with 4 "
                                "decimal places.")
                     .arg(bad));
        QCOMPARE(rig.boxes.last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // Fields before the bad one are rewritten to four decimals (301.0 becomes 301.0000), the
        // bad one is cleared and later ones keep their text, showing that checking stops at the
        // first rejected field.
        for (int n = 1; n <= 10; ++n) {
            const QString shown = d.channelEdit(n)->text();
            if (n < bad)
                QCOMPARE(shown, QString::number(300 + n, 'f', 4));
            else if (n == bad)
                QCOMPARE(shown, QString());
            else
                QCOMPARE(shown, QString::number(300 + n, 'f', 1));
        }
        QCOMPARE(rig.boxes.count(), 1); // no verdict
        QVERIFY(writeOk);
        // Nothing was asked of the port, and nothing is on its way: the radio hears a read
        // request next, before anything else.
        QCOMPARE(rig.line.events().size(), 0);
        // Read after the rejected write: the radio's first received line must be the read request,
        // proving no write frame was pending.
        d.click("open_port_2");
        QTRY_COMPARE_WITH_TIMEOUT(rig.radio.receivedLines().size(), 1, testwaits::mustHappenMs);
        QCOMPARE(rig.lines(), QList<QByteArray>{tmx9::readRequest()});
        // The second box is the read's verdict.
        QVERIFY(rig.boxes.waitForCount(2));
    }

    // Both bounds are accepted, surrounding spaces are ignored and extra decimals are rounded: "
    // 454.123456 " becomes 454.1235.
    void boundsAreAcceptedAndRewritten()
    {
        Rig rig;
        QVERIFY(rig.open());
        WindowDriver &d = *rig.driver;
        d.channelEdit(1)->setText("200");
        d.channelEdit(2)->setText("500");
        d.channelEdit(3)->setText(" 454.123456 ");
        d.click("open_port_3");
        QVERIFY(rig.boxes.waitForCount(1));
        QCOMPARE(rig.boxes.last().text, QStringLiteral("写入完成"));
        QCOMPARE(d.channelEdit(1)->text(), QStringLiteral("200.0000"));
        QCOMPARE(d.channelEdit(2)->text(), QStringLiteral("500.0000"));
        QCOMPARE(d.channelEdit(3)->text(), QStringLiteral("454.1235"));
        // The records begin with each frequency as seven digits without the point: 2000000,
        // 5000000 and 4541235, three times seven is 21 characters.
        QCOMPARE(rig.radio.channelRecords().left(21), QByteArray("200000050000004541235"));
    }

    // The stale row sets the flag before a write the radio never acknowledges; the verdict must
    // still be failure.
    void verdict_data()
    {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("acknowledge");
        QTest::addColumn<bool>("staleAck");
        QTest::addColumn<QString>("text");
        QTest::newRow("acknowledged, Chinese") << false << true << false << "写入完成";
        QTest::newRow("acknowledged, English") << true << true << false << "Write completed";
        QTest::newRow("no ack, Chinese") << false << false << false << "写入失败";
        QTest::newRow("no ack, English") << true << false << false << "Write failed";
        QTest::newRow("stale ack only") << false << false << true << "写入失败";
    }

    void verdict()
    {
        QFETCH(bool, english);
        QFETCH(bool, acknowledge);
        QFETCH(bool, staleAck);
        QFETCH(QString, text);
        Rig rig;
        Faults faults;
        faults.noAck = !acknowledge;
        QVERIFY(rig.open(faults));
        // The check box switches the verdict texts to English.
        rig.driver->window().findChild<QCheckBox *>("checkBox")->setChecked(english);
        if (staleAck)
            writeOk = true; // e.g. the answer to an earlier write's second copy

        // Write Config and Write default must give the same verdict under the same faults.
        for (const char *button : {"open_port_3", "open_port_4"}) {
            rig.boxes.clear();
            rig.driver->click(button);
            QVERIFY(rig.boxes.waitForCount(1));
            QCOMPARE(rig.boxes.last().text, text);
            QCOMPARE(rig.boxes.last().title, QStringLiteral("information"));
            // When the radio acknowledges, the flag must already be cleared when the box appears;
            // without an acknowledgement either value passes.
            QVERIFY(!writeOk || !acknowledge);
        }
    }

    // The window keeps its own rate: after writing a new serial rate into the radio, the next
    // Read at the old rate goes unheard.
    void newSerialRateMakesTheNextReadFail()
    {
        Rig rig;
        QVERIFY(rig.open());
        rig.driver->window().findChild<QCheckBox *>("checkBox")->setChecked(true);
        // The serial rate field is set to 9600, which the write sends to the radio.
        rig.driver->combo("com_7")->setCurrentText("9600");

        rig.driver->click("open_port_3");
        QVERIFY(rig.boxes.waitForCount(1));
        QCOMPARE(rig.boxes.last().text, QStringLiteral("Write completed"));
        QCOMPARE(rig.radio.settings().serialBaud, QStringLiteral("9600"));
        // The simulated radio now listens at 9600, while the window's port keeps its own rate.
        QCOMPARE(rig.radio.listeningRate(), 9600);

        rig.boxes.clear();
        rig.driver->click("open_port_2");
        QVERIFY(rig.boxes.waitForCount(1));
        QCOMPARE(rig.boxes.last().text, QStringLiteral("Read failed"));
        // The read at the old rate is not heard, so only the opening request is counted.
        QCOMPARE(rig.radio.readRequests(), 1); // the one on opening the port
    }

    void lateAcknowledgementCountsForNoLaterWrite()
    {
        Rig rig;
        Faults faults;
        // After the verdict: long after the plan's 600 ms of waits, however slowly a busy
        // machine runs them.
        faults.ackDelayMs = 2500;
        QVERIFY(rig.open(faults));
        rig.driver->click("open_port_3");
        QVERIFY(rig.boxes.waitForCount(1));
        QCOMPARE(rig.boxes.last().text, QStringLiteral("写入失败"));
        // The late acknowledgements set the flag after the failure was already shown.
        QTRY_VERIFY_WITH_TIMEOUT(writeOk, testwaits::mustHappenMs); // the late answers arrive
        // The second write goes to a silent radio; the flag left set by the late answers must not
        // turn it into a success.
        Faults silent;
        silent.silent = true;
        rig.radio.setFaults(silent);
        rig.driver->click("open_port_3");
        QVERIFY(rig.boxes.waitForCount(2));
        QCOMPARE(rig.boxes.last().text, QStringLiteral("写入失败"));
    }

    void hexStringOfTheDefaults()
    {
        Rig rig;
        QVERIFY(rig.open());
        DebugCapture debug;
        rig.driver->click("open_port_3");
        QVERIFY(rig.boxes.waitForCount(1));
        // Write Config prints exactly one debug line, whose hex equals kDefaultParameters.
        QCOMPARE(debug.debugLines(),
                 QStringList{"Hex String: \"2424524A1B0E07303332FFFFFF30FF35310001010F0D0A\""});
    }

    void writeDefaultFromAnFskForm()
    {
        Rig rig;
        QVERIFY(rig.open());
        WindowDriver &d = *rig.driver;
        // The form is moved away from every default before Write default: FSK, 19200, RX, MAC and
        // an empty channel 4.
        d.combo("com_2")->setCurrentText("FSK");
        d.combo("com_6")->setCurrentText("19200");
        d.combo("com_9")->setCurrentText("RX");
        d.combo("com_3")->setCurrentText("MAC");
        // An empty field would stop Write Config, but Write default must still succeed and refill
        // it.
        d.channelEdit(4)->setText("");
        DebugCapture debug;

        d.click("open_port_4");
        QVERIFY(rig.boxes.waitForCount(1));
        QCOMPARE(rig.boxes.last().text, QStringLiteral("写入完成"));
        // Unlike Write Config, Write default prints no hex line.
        QVERIFY(debug.debugLines().isEmpty());
        const tmx9::RadioSettings defaults = tmx9::defaultSettings();
        QCOMPARE(d.combo("com_2")->currentText(), QStringLiteral("LORA"));
        QCOMPARE(d.combo("com_6")->currentText(), QStringLiteral("11000"));
        QVERIFY(d.combo("com_9")->isEnabled());
        QCOMPARE(d.combo("com_9")->currentText(), QStringLiteral("TX"));
        QCOMPARE(d.combo("com_3")->currentText(), QStringLiteral("Transparent"));
        for (int n = 1; n <= 10; ++n)
            QCOMPARE(d.channelEdit(n)->text(), defaults.frequencies.at(n - 1));

        verifyPlanRun(rig.line.events(), tmx9::writeDefaultPlan());
        QTRY_COMPARE_WITH_TIMEOUT(rig.lines().size(), 6, testwaits::mustHappenMs);
        // Write default sends the channel table first, each frame twice, then two LORA commands.
        QCOMPARE(rig.lines(),
                 (QList<QByteArray>{kDefaultChannels, kDefaultChannels, kDefaultParameters,
                                    kDefaultParameters, "$$01SET LORA\r\n", "$$01SET LORA\r\n"}));

        // Write Config now sends the same two frames, parameters first.
        rig.radio.clearTraffic();
        // Write Config on the refilled form sends the same frames, now parameters first.
        d.click("open_port_3");
        QVERIFY(rig.boxes.waitForCount(2));
        // Six lines: four frames plus the two LORA commands.
        QTRY_COMPARE_WITH_TIMEOUT(rig.lines().size(), 6, testwaits::mustHappenMs);
        QCOMPARE(rig.lines().mid(0, 4), (QList<QByteArray>{kDefaultParameters, kDefaultParameters,
                                                           kDefaultChannels, kDefaultChannels}));
    }
};

QTEST_MAIN(WriteTest)
#include "tst_write.moc"
