// Port listing, opening and closing through a real pseudo-terminal, the wait, and when a port is
// lost.
#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTest>
#include <QTimer>

#include <cerrno>

#include "frames.h"
#include "linerecorder.h"
#include "messageboxwatcher.h"
#include "portline.h"
#include "portlist.h"
#include "ptypeer.h"
#include "registers.h"
#include "responses.h"
#include "waits.h"
#include "windowdriver.h"

Q_DECLARE_METATYPE(QSerialPort::SerialPortError)

namespace {

// Exposes the receiver count of the port's readyRead.
struct PortSpy : QSerialPort
{
    // Through a member pointer: the port is a QSerialPort, not a PortSpy.
    static int readyReadReceivers(const QSerialPort *port)
    {
        return (port->*(&PortSpy::receivers))(SIGNAL(readyRead()));
    }
};

void verifyControls(WindowDriver &driver, bool open)
{
    QCOMPARE(driver.combo("com")->isEnabled(), !open);
    QCOMPARE(driver.combo("baud")->isEnabled(), !open);
    QCOMPARE(driver.button("refreshSerial")->isEnabled(), !open);
    QVERIFY(driver.button("open_port")->isEnabled());
    for (const char *name : {"open_port_2", "open_port_3", "open_port_4"})
        QCOMPARE(driver.button(name)->isEnabled(), open);
}

} // namespace

class SerialPortTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QVERIFY(!QApplication::activeModalWidget()); }

    void openSendsReadRequestAfterAWait()
    {
        PtyPeer radio;
        QVERIFY(radio.isOpen());
        WindowDriver driver;
        MessageBoxWatcher boxes;
        serialports::LineRecorder asked;
        driver.openPort(radio.slavePath(), QStringLiteral("9600"));

        // 100 ms after opening, the read request, once, and nothing else.
        verifyPlanRun(asked.events(), {{{}, tmx9::kFrameSpacingMs}, {tmx9::readRequest(), 0}});
        QVERIFY(radio.waitForBytes(9));
        QCOMPARE(radio.received(), QByteArray("$$RI\x1B\x00\x00\r\n", 9));

        const PtyPeer::LineSettings line = radio.lineSettings();
        QCOMPARE(line.inputBaud, 9600);
        QCOMPARE(line.outputBaud, 9600);
        QCOMPARE(line.dataBits, 8);
        QVERIFY(!line.parity);
        QVERIFY(!line.twoStopBits);
        QVERIFY(!line.hardwareFlow);
        QVERIFY(!line.softwareFlow);

        verifyControls(driver, true);
        QCOMPARE(driver.button("open_port")->text(), QStringLiteral("关闭串口"));
        auto *timer = driver.window().findChild<QTimer *>();
        QVERIFY(timer);
        QVERIFY(!timer->isActive()); // opening arms no read time-out
        QCOMPARE(boxes.count(), 0);

        driver.click("open_port");
        QVERIFY(!serialPort->isOpen());
        verifyControls(driver, false);
        QCOMPARE(driver.button("open_port")->text(), QStringLiteral("打开串口"));
        QCOMPARE(boxes.count(), 0);
    }

    void openAndCloseTextsFollowLanguage()
    {
        PtyPeer radio;
        WindowDriver driver;
        driver.window().findChild<QCheckBox *>("checkBox")->setChecked(true);
        driver.openPort(radio.slavePath());
        QCOMPARE(driver.button("open_port")->text(), QStringLiteral("Close SerialPort"));
        driver.click("open_port");
        QCOMPARE(driver.button("open_port")->text(), QStringLiteral("Open SerialPort"));
        driver.window().findChild<QCheckBox *>("checkBox")->setChecked(false);
    }

    void readyReadConnectedOnce()
    {
        PtyPeer radio;
        WindowDriver driver;
        for (int round = 0; round < 3; ++round) {
            driver.openPort(radio.slavePath());
            QCOMPARE(PortSpy::readyReadReceivers(serialPort), 1);
            driver.click("open_port");
        }
    }

    void failedOpenWithEmptyList()
    {
        WindowDriver driver;
        MessageBoxWatcher boxes;
        driver.click("open_port");
        QVERIFY(boxes.waitForCount(1));
        const auto &box = boxes.last();
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.title, QStringLiteral("Erro"));
        QCOMPARE(box.text, QStringLiteral("Open the failure"));
        QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box.parent, &driver.window());
        verifyControls(driver, false);
        QCOMPARE(driver.button("open_port")->text(), QStringLiteral("打开串口"));
    }

    void failedOpenRelistsWithoutDuplicates()
    {
        PtyPeer first, second;
        WindowDriver driver({first.slavePath(), second.slavePath()});
        QComboBox *com = driver.combo("com");
        QCOMPARE(com->count(), 2); // the names the opened port carries
        const QString firstName = com->itemText(0);
        QVERIFY(first.slavePath().endsWith(firstName));

        com->addItem(QStringLiteral("/nonexistent/tty"));
        com->setCurrentIndex(2);
        MessageBoxWatcher boxes;
        for (int attempt = 0; attempt < 2; ++attempt)
            driver.click("open_port");
        QVERIFY(boxes.waitForCount(2));
        QCOMPARE(com->count(), 3);
        QCOMPARE(com->currentIndex(), 2);
        QVERIFY(!serialPort->isOpen());
    }

    void refreshReplacesListAndConfirms()
    {
        PtyPeer radio;
        WindowDriver driver({radio.slavePath()});
        QComboBox *com = driver.combo("com");
        com->addItem(QStringLiteral("stale"));
        MessageBoxWatcher boxes;
        driver.click("refreshSerial");
        QVERIFY(boxes.waitForCount(1));
        QCOMPARE(com->count(), 1);
        QVERIFY(radio.slavePath().endsWith(com->itemText(0)));
        QCOMPARE(boxes.last().title, QStringLiteral("information"));
        QCOMPARE(boxes.last().text, QStringLiteral("OK"));
        QCOMPARE(boxes.last().buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(!serialPort->isOpen()); // the trial open closes again

        // Nothing to offer: the confirmation comes all the same. (Not the closed terminal's path:
        // a test beside this one may be given that number again.)
        radio.close();
        serialports::setCandidateSource([] { return QStringList{"/nonexistent/tty"}; });
        driver.click("refreshSerial");
        QVERIFY(boxes.waitForCount(2));
        QCOMPARE(com->count(), 0);
        QCOMPARE(boxes.last().text, QStringLiteral("OK"));
    }

    void openedPortCanBeReopened()
    {
        PtyPeer radio;
        WindowDriver driver;
        driver.openPort(radio.slavePath());
        QVERIFY(radio.waitForBytes(9));
        driver.click("open_port");
        radio.clearReceived();
        driver.openPort(radio.slavePath(), QStringLiteral("19200"));
        QVERIFY(radio.waitForBytes(9));
        QCOMPARE(radio.lineSettings().outputBaud, 19200);
    }

    // One rule for both front ends: a port is lost when its device hung up, whatever the error:
    // on Linux the terminal's own hang-up, on Windows an unknown error (Wine's broken pipe) or a
    // resource error stands for it.
    void lostPortRule_data()
    {
        QTest::addColumn<QSerialPort::SerialPortError>("error");
        QTest::addColumn<bool>("hungUp");
        QTest::addColumn<bool>("lost");
        QTest::newRow("resource error on a live port")
            << QSerialPort::ResourceError << false << false;
        QTest::newRow("resource error, hung up") << QSerialPort::ResourceError << true << true;
        QTest::newRow("read error on a live port") << QSerialPort::ReadError << false << false;
        QTest::newRow("read error, hung up") << QSerialPort::ReadError << true << true;
        QTest::newRow("write error on a live port") << QSerialPort::WriteError << false << false;
        QTest::newRow("write error, hung up") << QSerialPort::WriteError << true << true;
        QTest::newRow("unknown error on a live port")
            << QSerialPort::UnknownError << false << false;
        QTest::newRow("unknown error, hung up") << QSerialPort::UnknownError << true << true;
        QTest::newRow("time-out") << QSerialPort::TimeoutError << false << false;
        QTest::newRow("no error") << QSerialPort::NoError << true << false;
    }

    void lostPortRule()
    {
        QFETCH(QSerialPort::SerialPortError, error);
        QFETCH(bool, hungUp);
        QFETCH(bool, lost);
        QCOMPARE(serialports::portLost(error, hungUp), lost);
    }

    // Qt 5.15 reads a port whose readiness an earlier read already used up (a nested wait's), finds
    // nothing, and names that from the errno an unrelated call left: EAGAIN or EIO make it a
    // resource error, and Qt stops reading. The port is alive: it stays open and hears what comes.
    void staleReadinessLosesNothing_data()
    {
        QTest::addColumn<int>("staleErrno");
        QTest::newRow("EAGAIN") << EAGAIN;
        QTest::newRow("EIO") << EIO;
        QTest::newRow("none") << 0;
    }

    void staleReadinessLosesNothing()
    {
        QFETCH(int, staleErrno);
        PtyPeer radio;
        WindowDriver driver;
        PortTap tap;
        driver.openPort(radio.slavePath());
        QVERIFY(radio.waitForBytes(9));
        QSerialPort *port = serialPort; // the window's own
        QVERIFY(port && port->isOpen());
        QList<QSerialPort::SerialPortError> errors;
        QObject scope; // the port outlives this test
        connect(port, &QSerialPort::errorOccurred, &scope,
                [&errors](QSerialPort::SerialPortError error) { errors << error; });
        for (QSocketNotifier *notifier : port->findChildren<QSocketNotifier *>()) {
            if (notifier->type() != QSocketNotifier::Read)
                continue;
            QEvent ready(QEvent::SockAct); // the readiness, with nothing left to read
            errno = staleErrno;
            QCoreApplication::sendEvent(notifier, &ready);
        }
        const auto provoked = staleErrno ? QSerialPort::ResourceError : QSerialPort::ReadError;
        QVERIFY(errors.contains(provoked)); // Qt did report it

        const QByteArray answer = tmx9sim::parameterResponse(QByteArray(69, '\0'));
        radio.send(answer);
        QTRY_COMPARE_WITH_TIMEOUT(tap.taken(), answer, testwaits::mustHappenMs);
        QVERIFY(port->isOpen());
        QCOMPARE(driver.button("open_port")->text(), QStringLiteral("关闭串口"));
    }

    // The rule's hang-up is the device's: a pseudo-terminal whose other side closed.
    void hangUpOfAVanishedDevice()
    {
        PtyPeer radio;
        QSerialPort port;
        port.setPortName(radio.slavePath());
        QVERIFY(port.open(QIODevice::ReadWrite));
        QVERIFY(!serialports::deviceHungUp(port));
        radio.close();
        QVERIFY(serialports::deviceHungUp(port));
    }

    void sleepWaitsAndServesEvents()
    {
        WindowDriver driver;
        int fired = 0;
        QTimer::singleShot(30, [&] { ++fired; });
        QTimer::singleShot(60, [&] { ++fired; });
        QElapsedTimer wall;
        wall.start();
        driver.sleep(150);
        const qint64 elapsed = wall.elapsed();
        QVERIFY2(elapsed >= 150, qPrintable(QString::number(elapsed)));
        QCOMPARE(fired, 2);

        // Nothing to wait for: back at once, without serving a single event.
        bool served = false;
        QTimer::singleShot(0, [&] { served = true; });
        driver.sleep(0);
        driver.sleep(-5);
        QVERIFY(!served);
        QTRY_VERIFY_WITH_TIMEOUT(served, testwaits::mustHappenMs);

        // A nested wait inside a wait ends on its own deadline, and the outer one on its own.
        wall.restart();
        QTimer::singleShot(10, [&] { driver.sleep(50); });
        driver.sleep(100);
        QVERIFY(wall.elapsed() >= 100);

        // The wait blocks for events rather than spinning (a spinning wait costs its whole wall
        // time in CPU; the benchmark table has the figure).
        const double cpuBefore = processCpuMs();
        wall.restart();
        driver.sleep(500);
        const double cpu = processCpuMs() - cpuBefore;
        QVERIFY2(
            cpu < wall.elapsed() / 2.0,
            qPrintable(QString("sleep(500): %1 ms wall, %2 ms CPU").arg(wall.elapsed()).arg(cpu)));
    }
};

QTEST_MAIN(SerialPortTest)
#include "tst_serialport.moc"
