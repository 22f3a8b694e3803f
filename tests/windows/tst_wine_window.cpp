// The real window, built for Windows, against simulated radios on COM ports (run.sh starts them
// under Wine). Each port and its radio's traffic log come from the environment:
//   TMX9_WINE_PORT, TMX9_WINE_LOG                the radio
//   TMX9_WINE_NOACK_PORT, TMX9_WINE_NOACK_LOG    a radio that never acknowledges a write
//   TMX9_WINE_VANISH_PORT, TMX9_WINE_VANISH_LOG  a radio that answers slowly and is killed on
//   request TMX9_WINE_KILL_REQUEST, TMX9_WINE_KILL_DONE  files: created by us to ask, by run.sh
//   once killed
//   TMX9_WINE_SILENT_PORT, TMX9_WINE_FRAGMENT_PORT, TMX9_WINE_CLOSING_PORT  a silent radio, one
//   that answers in pieces, one that closes the line on the first write frame (the fault table
//   only)
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QSerialPort>
#include <QTest>
#include <memory>

#include <windows.h>

#include "frames.h"
#include "mainwindow.h"
#include "messageboxwatcher.h"
#include "plans.h"

namespace {

QString env(const char *name)
{
    return qEnvironmentVariable(name);
}

// CPU time (user + kernel) of this process in ms.
qint64 processCpuMs()
{
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return -1;
    const auto ticks = [](const FILETIME &t) {
        return (qint64(t.dwHighDateTime) << 32) | t.dwLowDateTime;
    };
    return (ticks(kernel) + ticks(user)) / 10000; // 100 ns ticks
}

// What the radio received, from its traffic log ("-> <time> ms  <hex bytes>  <summary>"),
// starting at byte `from` of the log.
QList<QByteArray> receivedSince(const QString &logPath, qint64 from)
{
    QList<QByteArray> frames;
    QFile log(logPath);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(from))
        return frames;
    for (const QByteArray &line : log.readAll().split('\n')) {
        const int hex = line.indexOf(" ms  ") + 5;
        if (!line.startsWith("->") || hex < 5)
            continue;
        const int end = line.indexOf("  ", hex);
        frames << QByteArray::fromHex(line.mid(hex, end < 0 ? -1 : end - hex));
    }
    return frames;
}

bool logHasAnswerSince(const QString &logPath, qint64 from)
{
    QFile log(logPath);
    return log.open(QIODevice::ReadOnly) && log.seek(from) && log.readAll().contains("\n<- ");
}

qint64 logSize(const QString &logPath)
{
    return QFile(logPath).size();
}

QList<QByteArray> planBytes(const tmx9::TransmissionPlan &plan)
{
    QList<QByteArray> bytes;
    for (const tmx9::PlanStep &step : plan)
        if (!step.bytes.isEmpty())
            bytes << step.bytes;
    return bytes;
}

} // namespace

class WineWindowTest : public QObject
{
    Q_OBJECT

    std::unique_ptr<MainWindow> win;
    MessageBoxWatcher boxes;

    template <typename T> T *child(const QString &name) { return win->findChild<T *>(name); }
    void click(const char *name)
    {
        QTest::mouseClick(child<QPushButton>(QLatin1String(name)), Qt::LeftButton);
    }

    // Selects `port` in the window's own list and opens it.
    bool openPort(const QString &port)
    {
        QComboBox *com = child<QComboBox>(QStringLiteral("com"));
        const int index = com->findText(port);
        if (index < 0)
            return false;
        com->setCurrentIndex(index);
        child<QComboBox>(QStringLiteral("baud"))->setCurrentText(QStringLiteral("115200"));
        click("open_port");
        return serialPort->isOpen();
    }

    // Opens the port and waits for the answer to the opening read request.
    bool openAndSettle(const QString &port)
    {
        if (!openPort(port) || !boxes.waitForCount(1))
            return false;
        boxes.clear();
        return true;
    }

private slots:
    void initTestCase()
    {
        for (const char *name :
             {"TMX9_WINE_PORT", "TMX9_WINE_LOG", "TMX9_WINE_NOACK_PORT", "TMX9_WINE_NOACK_LOG",
              "TMX9_WINE_VANISH_PORT", "TMX9_WINE_VANISH_LOG", "TMX9_WINE_KILL_REQUEST",
              "TMX9_WINE_KILL_DONE"})
            QVERIFY2(!env(name).isEmpty(), name);
    }

    void init()
    {
        englishMode = false;
        readOk = false;
        writeOk = false;
        win = std::make_unique<MainWindow>();
        win->show();
        boxes.clear();
    }

    void cleanup()
    {
        if (serialPort->isOpen() &&
            !child<QPushButton>(QStringLiteral("refreshSerial"))->isEnabled())
            click("open_port");
        if (serialPort->isOpen())
            serialPort->close();
        win.reset();
        QVERIFY(!QApplication::activeModalWidget());
    }

    void portListHoldsExactlyTheRadiosPorts()
    {
        QComboBox *com = child<QComboBox>(QStringLiteral("com"));
        QStringList listed;
        for (int i = 0; i < com->count(); ++i)
            listed << com->itemText(i);
        QStringList ours{env("TMX9_WINE_PORT"), env("TMX9_WINE_NOACK_PORT"),
                         env("TMX9_WINE_VANISH_PORT")};
        listed.sort();
        ours.sort();
        QCOMPARE(listed, ours); // exactly the radios' ports: no device of the machine
    }

    void openingSendsTheReadRequestAndReadFillsTheForm()
    {
        const QString log = env("TMX9_WINE_LOG");
        const qint64 start = logSize(log);
        QVERIFY(openPort(env("TMX9_WINE_PORT")));
        QTRY_COMPARE_WITH_TIMEOUT(receivedSince(log, start).value(0), tmx9::readRequest(),
                                  testwaits::mustHappenMs);
        QVERIFY(boxes.waitForCount(1)); // the answer reached the window
        boxes.clear();

        for (int n = 1; n <= 10; ++n)
            child<QLineEdit>(QStringLiteral("lineEdit%1").arg(n))->clear();
        click("open_port_2");
        QVERIFY(boxes.waitForCount(1));
        QCOMPARE(boxes.last().text, QStringLiteral("读取完成"));
        const tmx9::RadioSettings defaults = tmx9::defaultSettings();
        for (int n = 1; n <= 10; ++n)
            QCOMPARE(child<QLineEdit>(QStringLiteral("lineEdit%1").arg(n))->text(),
                     defaults.frequencies.at(n - 1));
        QCOMPARE(child<QComboBox>(QStringLiteral("com_2"))->currentText(), defaults.modulation);
        QVERIFY(!child<QLineEdit>(QStringLiteral("lineEditSN"))->text().isEmpty());
    }

    void writes_data()
    {
        QTest::addColumn<QString>("radio"); // environment prefix
        QTest::addColumn<QByteArray>("button");
        QTest::addColumn<QString>("verdict");
        QTest::newRow("Write Config")
            << "TMX9_WINE" << QByteArray("open_port_3") << "Write completed";
        QTest::newRow("Write default")
            << "TMX9_WINE" << QByteArray("open_port_4") << "Write completed";
        QTest::newRow("Write Config, no ack")
            << "TMX9_WINE_NOACK" << QByteArray("open_port_3") << "Write failed";
    }

    void writes()
    {
        QFETCH(QString, radio);
        QFETCH(QByteArray, button);
        QFETCH(QString, verdict);
        const QString log = env(qPrintable(radio + "_LOG"));
        QVERIFY(openAndSettle(env(qPrintable(radio + "_PORT"))));
        child<QCheckBox>(QStringLiteral("checkBox"))->setChecked(true);

        const qint64 start = logSize(log);
        click(button.constData());
        QVERIFY(boxes.waitForCount(1));
        QCOMPARE(boxes.last().text, verdict);
        // The form holds the defaults (read from the radio, or put there by Write default).
        const QList<QByteArray> expected =
            planBytes(button == "open_port_4" ? tmx9::writeDefaultPlan()
                                              : tmx9::writeConfigPlan(tmx9::defaultSettings()));
        QTRY_COMPARE_WITH_TIMEOUT(receivedSince(log, start).size(), expected.size(),
                                  testwaits::mustHappenMs);
        QCOMPARE(receivedSince(log, start), expected);
    }

    void radioVanishingMidReadLeavesTheWindowResponsive()
    {
        const QString log = env("TMX9_WINE_VANISH_LOG");
        QVERIFY(openAndSettle(env("TMX9_WINE_VANISH_PORT")));
        const qint64 start = logSize(log);
        click("open_port_2");
        // Killed once the answer has begun, so the window is in the middle of reading it.
        QTRY_VERIFY_WITH_TIMEOUT(logHasAnswerSince(log, start), testwaits::mustHappenMs);
        QFile request(env("TMX9_WINE_KILL_REQUEST"));
        QVERIFY(request.open(QIODevice::WriteOnly));
        request.close();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(env("TMX9_WINE_KILL_DONE")),
                                 testwaits::mustHappenMs);

        // The port has seen the loss, and the window has released the dead device (Wine reports it
        // as a broken pipe, which Qt calls an unknown error) without telling the user.
        QTRY_VERIFY_WITH_TIMEOUT(serialPort->error() != QSerialPort::NoError,
                                 testwaits::mustHappenMs);
        qInfo("port error after the radio vanished: %d (%s)", int(serialPort->error()),
              qPrintable(serialPort->errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(!serialPort->isOpen(), testwaits::mustHappenMs);
        QCOMPARE(child<QPushButton>(QStringLiteral("open_port"))->text(),
                 QStringLiteral("关闭串口"));

        // A fixed window is right here: it shows that the process does not spin on the dead port.
        const qint64 cpuBefore = processCpuMs();
        QVERIFY(cpuBefore >= 0);
        QTest::qWait(1500);
        const qint64 spent = processCpuMs() - cpuBefore;
        qInfo("CPU over 1500 ms after the radio vanished: %lld ms", spent);
        QVERIFY2(spent < 500, qPrintable(QString::number(spent)));

        // Still responsive: the read times out as usual, and the port closes with the usual click.
        QVERIFY(boxes.waitForCount(1));
        QCOMPARE(boxes.last().text, QStringLiteral("读取失败"));
        click("open_port");
        QVERIFY(child<QPushButton>(QStringLiteral("refreshSerial"))->isEnabled());
        QVERIFY(child<QComboBox>(QStringLiteral("com"))->isEnabled());
    }

    // The faults the Linux fault suite puts the window through, each against its own radio
    // (run.sh's fault table starts them): the same verdicts, no spinning, and afterwards the port
    // closes and a working radio reads as usual. Skipped where run.sh has started no such radios.
    void windowFaults_data()
    {
        QTest::addColumn<QString>("radio");        // environment prefix
        QTest::addColumn<bool>("answersOpening");  // the read that opening does
        QTest::addColumn<QStringList>("verdicts"); // button:box, in turn
        QTest::newRow("silent") << "TMX9_WINE_SILENT" << false
                                << QStringList{"open_port_2:读取失败", "open_port_3:写入失败",
                                               "open_port_4:写入失败"};
        QTest::newRow("fragmented") << "TMX9_WINE_FRAGMENT" << true
                                    << QStringList{"open_port_2:读取完成", "open_port_3:写入完成"};
        QTest::newRow("no acknowledgement")
            << "TMX9_WINE_NOACK" << true
            << QStringList{"open_port_3:写入失败", "open_port_4:写入失败"};
        QTest::newRow("vanishing mid-write")
            << "TMX9_WINE_CLOSING" << true
            << QStringList{"open_port_3:写入失败", "open_port_2:读取失败"};
    }

    void windowFaults()
    {
        QFETCH(QString, radio);
        QFETCH(bool, answersOpening);
        QFETCH(QStringList, verdicts);
        if (env("TMX9_WINE_SILENT_PORT").isEmpty())
            QSKIP("no fault radios (run.sh's fault table runs these)");
        const QString log = env(qPrintable(radio + "_LOG"));
        const qint64 start = logSize(log);
        QVERIFY(openPort(env(qPrintable(radio + "_PORT"))));
        if (answersOpening) {
            QVERIFY(boxes.waitForCount(1));
        } else {
            // The radio has heard the opening read and keeps silent: nothing can come back now.
            QTRY_COMPARE_WITH_TIMEOUT(receivedSince(log, start).value(0), tmx9::readRequest(),
                                      testwaits::mustHappenMs);
            for (int n = 1; n <= 10; ++n) // a form that may be written
                child<QLineEdit>(QStringLiteral("lineEdit%1").arg(n))->setText("222.2222");
        }
        boxes.clear();
        for (const QString &step : verdicts) {
            const int before = boxes.count();
            click(qPrintable(step.section(':', 0, 0)));
            QVERIFY2(boxes.waitForCount(before + 1), qPrintable(step));
            QCOMPARE(boxes.last().text, step.section(':', 1));
        }

        // A fixed second of idling: it shows that nothing happens, not how long something takes.
        const qint64 cpuBefore = processCpuMs();
        QTest::qWait(1000);
        const qint64 spent = processCpuMs() - cpuBefore;
        QVERIFY2(spent < 300, qPrintable(QString("%1 ms of CPU in 1 s of idling").arg(spent)));

        click("open_port");
        QVERIFY(!serialPort->isOpen());
        QVERIFY(child<QPushButton>(QStringLiteral("refreshSerial"))->isEnabled());
        boxes.clear();
        QVERIFY(openAndSettle(env("TMX9_WINE_PORT")));
        click("open_port_2");
        QVERIFY(boxes.waitForCount(1));
        QCOMPARE(boxes.last().text, QStringLiteral("读取完成"));
    }

    void cpuClockMoves()
    {
        // Guards the figure above: a clock that never advances would pass it for nothing.
        const qint64 start = processCpuMs();
        volatile quint64 sink = 0;
        QVERIFY(QTest::qWaitFor(
            [&] {
                for (int i = 0; i < 1000000; ++i)
                    sink = sink + quint64(i);
                return processCpuMs() - start >= 20;
            },
            10000));
    }
};

QTEST_MAIN(WineWindowTest)
#include "tst_wine_window.moc"
