// Soak: many write and read cycles of seeded random configurations through one window, against
// a radio paced like a real line. Every write must leave the radio holding what the form shows,
// every read must show what the radio holds, and memory must not grow over the run.
//
// TMX9_SOAK_CYCLES sets the number of cycles (400 by default, about four minutes). For
// thousands, run the executable directly (ctest stops it after 15 minutes):
//   QT_QPA_PLATFORM=offscreen TMX9_SOAK_CYCLES=3000 build/test/tests/soak/tst_soak
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QSerialPort>
#include <QTest>

#include <algorithm>

#include "messageboxwatcher.h"
#include "simradio.h"
#include "waits.h"
#include "windowdriver.h"

using tmx9sim::Faults;
using tmx9sim::SimRadio;

namespace {

const QStringList kAirBauds = {"11000", "18000", "6000", "3500", "9600", "19200"};
const QStringList kProtocols = {"Transparent", "TT450S", "MAC", "South"};
const QStringList kSerialBauds = {"115200", "38400", "19200", "9600"};

int cycles()
{
    const int wanted = qEnvironmentVariableIntValue("TMX9_SOAK_CYCLES");
    return wanted > 0 ? wanted : 400;
}

// A valid configuration: the modulation follows the air baud rate, as the window's rules keep it.
tmx9::RadioSettings randomSettings(QRandomGenerator &random)
{
    tmx9::RadioSettings s;
    s.airBaud = kAirBauds.at(random.bounded(kAirBauds.size()));
    s.modulation = s.airBaud == "9600" || s.airBaud == "19200" ? "FSK" : "LORA";
    s.protocol = kProtocols.at(random.bounded(kProtocols.size()));
    s.power = random.bounded(2) ? "H" : "L";
    s.channel = QString::number(random.bounded(10));
    s.serialBaud = kSerialBauds.at(random.bounded(kSerialBauds.size()));
    s.repeater = random.bounded(2) ? "enable" : "disable";
    s.workMode = random.bounded(2) ? "TX" : "RX";
    for (int n = 0; n < 10; ++n)
        s.frequencies << randomFrequency(random);
    return s;
}

struct Memory
{
    qint64 rssKb = -1;
    qint64 peakKb = -1;
};

Memory memoryNow()
{
    Memory m;
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return m;
    for (const QByteArray &line : status.readAll().split('\n')) {
        const auto value = [&] { return line.mid(6).trimmed().split(' ').first().toLongLong(); };
        if (line.startsWith("VmRSS:"))
            m.rssKb = value();
        else if (line.startsWith("VmHWM:"))
            m.peakKb = value();
    }
    return m;
}

// Thousands of "Hex String:" and "size" lines would bury the result.
QtMessageHandler previousHandler = nullptr;
void dropDebugLines(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtDebugMsg && previousHandler)
        previousHandler(type, context, message);
}

} // namespace

class SoakTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { previousHandler = qInstallMessageHandler(dropDebugLines); }
    void cleanupTestCase() { qInstallMessageHandler(previousHandler); }

    void writeAndReadCycles()
    {
        const int total = cycles();
        QRandomGenerator random(total); // a fixed seed per count: a failure can be replayed

        SimRadio radio;
        radio.setRecordTraffic(false);
        // The serial rate is written like any other setting here; the window stays at 115200.
        radio.setAnyBaud(true);
        QVERIFY(radio.start());
        Faults line;
        line.paceBaud = 115200;
        radio.setFaults(line);
        // The serial number and firmware version never change; the form shows them from the
        // first read on.
        const auto listOf = [&radio](const tmx9::RadioSettings &settings) {
            return formValuesOf(settings, radio.serialNumber(), radio.firmwareVersion());
        };

        WindowDriver driver;
        MessageBoxWatcher boxes;
        const auto expectBox = [&](const char *text) {
            const bool came = boxes.waitForCount(1);
            const QString shown = came ? boxes.last().text : QStringLiteral("(none)");
            boxes.clear();
            return shown == QString::fromUtf8(text);
        };
        driver.openPort(radio.slavePath());
        QVERIFY(expectBox("读取完成"));
        // The verdict comes right after the last command is written: before the radio's state is
        // looked at or changed, it must have taken every line of the write.
        int linesIn = 0;
        connect(&radio, &SimRadio::lineReceived, this, [&linesIn] { ++linesIn; });
        const auto linesOf = [](const tmx9::TransmissionPlan &plan) {
            return int(std::count_if(plan.begin(), plan.end(), [](const tmx9::PlanStep &step) {
                return !step.bytes.isEmpty();
            }));
        };

        QVector<Memory> samples;
        samples.reserve(total);
        QElapsedTimer clock;
        clock.start();
        int writes = 0, defaults = 0, reads = 0, reopens = 0;

        for (int cycle = 0; cycle < total; ++cycle) {
            // Write: the form, or every fifth cycle the defaults.
            linesIn = 0;
            if (cycle % 5 == 4) {
                driver.click("open_port_4");
                QVERIFY2(expectBox("写入完成"), qPrintable(QString("cycle %1").arg(cycle)));
                QTRY_COMPARE_WITH_TIMEOUT(linesIn, linesOf(tmx9::writeDefaultPlan()),
                                          testwaits::mustHappenMs);
                const QStringList expected = listOf(tmx9::defaultSettings());
                QCOMPARE(driver.formValues(), expected);
                QCOMPARE(listOf(radio.settings()), expected);
                ++defaults;
            } else {
                driver.fillRandomly(random);
                driver.click("open_port_3");
                QVERIFY2(expectBox("写入完成"), qPrintable(QString("cycle %1").arg(cycle)));
                tmx9::RadioSettings shown;
                const QStringList form = driver.formValues();
                shown.modulation = form.at(0);
                shown.airBaud = form.at(4);
                shown.frequencies = form.mid(10);
                QTRY_COMPARE_WITH_TIMEOUT(linesIn, linesOf(tmx9::writeConfigPlan(shown)),
                                          testwaits::mustHappenMs);
                QVERIFY2(listOf(radio.settings()) == driver.formValues(),
                         qPrintable(QString("cycle %1:\n form  %2\n radio %3")
                                        .arg(cycle)
                                        .arg(driver.formValues().join(' '),
                                             listOf(radio.settings()).join(' '))));
                ++writes;
            }

            // Read: the radio changes behind the window's back; the form must follow.
            const tmx9::RadioSettings stored = randomSettings(random);
            QVERIFY(radio.setSettings(stored));
            if (cycle % 25 == 24) {
                // Now and then through closing and opening the port, which reads as well.
                driver.click("open_port");
                QVERIFY(!serialPort->isOpen());
                driver.openPort(radio.slavePath());
                ++reopens;
            } else {
                driver.click("open_port_2");
            }
            QVERIFY2(expectBox("读取完成"), qPrintable(QString("cycle %1").arg(cycle)));
            QVERIFY2(driver.formValues() == listOf(stored),
                     qPrintable(QString("cycle %1:\n shown  %2\n stored %3")
                                    .arg(cycle)
                                    .arg(driver.formValues().join(' '), listOf(stored).join(' '))));
            ++reads;

            samples << memoryNow();
            if ((cycle + 1) % 100 == 0)
                qInfo("%d cycles, %lld s, resident %lld KiB", cycle + 1, clock.elapsed() / 1000,
                      samples.last().rssKb);
        }

        // Peak resident memory of the first and the last quarter of the run.
        const int quarter = qMax(1, total / 4);
        qint64 firstPeak = 0, lastPeak = 0;
        for (int i = 0; i < quarter; ++i)
            firstPeak = qMax(firstPeak, samples.at(i).rssKb);
        for (int i = total - quarter; i < total; ++i)
            lastPeak = qMax(lastPeak, samples.at(i).rssKb);
        const Memory end = memoryNow();
        qInfo("%d cycles in %.1f s: %d writes, %d default writes, %d reads (%d by reopening)",
              total, clock.elapsed() / 1000.0, writes, defaults, reads, reopens);
        qInfo("resident memory: first quarter peak %lld KiB, last quarter peak %lld KiB, "
              "now %lld KiB; process peak (VmHWM) %lld KiB",
              firstPeak, lastPeak, end.rssKb, end.peakKb);
        QCOMPARE(writes + defaults, total);

#ifdef TMX9_ADDRESS_SANITIZER
        QSKIP("memory growth is not judged: the address sanitizer holds freed memory back");
#endif
        const qint64 allowedKb = 2048 + firstPeak / 20; // 2 MiB and 5 % for allocator noise
        QVERIFY2(lastPeak <= firstPeak + allowedKb,
                 qPrintable(QString("resident memory grew from %1 KiB to %2 KiB")
                                .arg(firstPeak)
                                .arg(lastPeak)));
    }
};

QTEST_MAIN(SoakTest)
#include "tst_soak.moc"
