/*
 * Write Config checks each channel edit in turn and stops at the first frequency that fails
 * normalisation; otherwise it writes each normalised text back, reads the form, notes a backup of
 * the last read and runs the write plan. Write default first shows the default settings, then
 * notes a backup and runs the default plan. Both report from writeOk, which is set only when an
 * acknowledgement line is handled.
 */
#include <QDebug>
#include <QLineEdit>
#include <QMessageBox>

#include "displaytexts.h"
#include "mainwindow.h"
#include "plans.h"

void MainWindow::on_open_port_3_clicked()
{
    const QVector<QLineEdit *> edits = channelEdits();
    // n counts from 1 so the warning names the edit the same way the form does.
    for (int n = 1; n <= edits.size(); ++n) {
        QLineEdit *edit = edits.at(n - 1);
        if (!edit)
            continue;
        const auto frequency = tmx9::normalizeFrequency(edit->text());
        if (!frequency) {
            QMessageBox::warning(this, QStringLiteral("Invalid Input"),
                                 QStringLiteral("lineEdit%1: Frequency must be between "
                                                "200.0000-500.0000 with 4 decimal places.")
                                     .arg(n),
                                 QMessageBox::Ok, QMessageBox::NoButton);
            // Nothing is sent. Edits before this one have already been rewritten in their
            // normalised form.
            edit->clear();
            return;
        }
        // Written back so that formSettings reads the normalised text.
        edit->setText(*frequency);
    }

    const tmx9::RadioSettings settings = formSettings();
    qDebug() << "Hex String:" << tmx9::parameterFrameHex(settings);

    // Noted before anything is sent, so the backup holds what the radio reported before this
    // write.
    keepBackup();
    // Only an acknowledgement of this write may count for its verdict.
    writeOk = false;
    serialLine.runPlan(tmx9::writeConfigPlan(settings));
    showWriteVerdict();
}

void MainWindow::on_open_port_4_clicked()
{
    keepBackup();
    // In the window's order, the leading setting first, so the option rules leave the defaults
    // whatever the form showed.
    showSettings(tmx9::defaultSettings(), tmx9::windowOrder());

    writeOk = false;
    serialLine.runPlan(tmx9::writeDefaultPlan());
    showWriteVerdict();
}

void MainWindow::keepBackup()
{
    sessionLog.note(readBackup.keep());
}

void MainWindow::showWriteVerdict()
{
    if (writeOk) {
        writeOk = false;
        showInformation(displaytexts::pick(englishMode, "Write completed", "写入完成"));
    } else {
        showInformation(displaytexts::pick(englishMode, "Write failed", "写入失败"));
    }
}
