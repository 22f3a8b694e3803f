/*
 * Read Config sends the read request and starts a timeout. The serial engine cuts incoming bytes
 * into lines, and each line goes first to the backup and then to the display its kind calls for. A
 * channel table ends a read as a success: it stops the timer, sets readOk and tells the user. If
 * the timeout fires with readOk still false, the read is reported as failed.
 */
#include <QComboBox>
#include <QDebug>
#include <QLineEdit>
#include <QMessageBox>
#include <QSerialPort>
#include <QTimer>

#include "displaytexts.h"
#include "frames.h"
#include "mainwindow.h"
#include "receiver.h"
#include "registers.h"
#include "ui_mainwindow.h"

void MainWindow::on_open_port_2_clicked()
{
    // Cleared first, so a table shown for an earlier request cannot make this read count as done;
    // stop then start restarts a timer that is already running.
    readOk = false;
    readTimer->stop();
    readTimer->start(tmx9::kReadTimeoutMs);
    // Called before the request goes out, so any answer that arrives afterwards starts a fresh
    // pair.
    readBackup.readRequested();
    serialLine.send(tmx9::readRequest());
}

void MainWindow::Read_Date()
{
    // Handling a line may open a modal box, and a nested run may then consume further lines; the
    // engine looks for the next line from the buffer's current front, never from a saved position.
    serialLine.receive(rxBuffer, rxHead, [this](const QByteArray &line) { handleLine(line); });
}

void MainWindow::handleLine(const QByteArray &line)
{
    // Every line reaches the backup, whatever kind classify gives it.
    readBackup.take(line);
    switch (tmx9::classify(line)) {
    case tmx9::LineKind::ChannelTable:
        showChannelTable(line);
        break;
    case tmx9::LineKind::Parameters:
        showParameters(line);
        break;
    case tmx9::LineKind::WriteAck:
        // Read and cleared by showWriteVerdict once the write plan returns.
        writeOk = true;
        break;
    case tmx9::LineKind::Dropped:
        break;
    }
}

void MainWindow::showParameters(const QByteArray &line)
{
    const int declared = tmx9::declaredLength(line);
    qDebug() << "size" << line.size() << "    " << declared;
    const auto report = tmx9::decodeParameters(line);
    // No report: the line is shorter than its declared length, and the form is left as it was.
    if (!report) {
        qDebug() << "Packet too short for expected length:" << declared;
        return;
    }

    ui->lineEditAPP->setText(report->firmware);
    ui->lineEditSN->setText(report->serialNumber);
    showSettings(tmx9::reportedSettings(*report), tmx9::readOrder());
}

void MainWindow::showChannelTable(const QByteArray &line)
{
    tmx9::settle(rxBuffer, rxHead); // the box below runs the event loop
    tmx9::RadioSettings table;
    // At most kChannelCount frequencies are kept; with fewer, the remaining edits keep their text.
    table.frequencies = tmx9::decodeChannelTable(line).mid(0, tmx9::kChannelCount);
    // An empty order touches no combo, so only the channel edits change.
    showSettings(table, {});
    readTimer->stop();
    readOk = true;
    showInformation(displaytexts::pick(englishMode, "Read completed", "读取完成"));
}

void MainWindow::onTimeout()
{
    readTimer->stop();
    // A success already reported needs no second box.
    if (readOk) {
        qDebug() << "数据接收成功，无需弹窗。";
        readOk = false;
        return;
    }
    showInformation(displaytexts::pick(englishMode, "Read failed", "读取失败"));
    readOk = false;
}

void MainWindow::on_open_port_5_clicked()
{
    serialLine.send(tmx9::kLogRadioInfo);
}

void MainWindow::showInformation(const QString &text)
{
    QMessageBox::information(this, QStringLiteral("information"), text, QMessageBox::Ok,
                             QMessageBox::NoButton);
}
