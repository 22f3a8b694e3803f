#include <QAccessible>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

#include "displaytexts.h"
#include "mainwindow.h"
#include "ui_mainwindow.h"

void MainWindow::on_checkBox_stateChanged(int arg1)
{
    // Only a full tick means English; the partial state counts as Chinese.
    englishMode = (arg1 == Qt::Checked);
    ui->open_port->setText(displaytexts::openPortButton(englishMode, portOpen == 1));

    for (const displaytexts::Caption &caption : displaytexts::kButtons)
        findChild<QPushButton *>(QLatin1String(caption.objectName))
            ->setText(caption.text(englishMode));
    for (const displaytexts::Caption &caption : displaytexts::labels()) {
        auto *label = findChild<QLabel *>(QLatin1String(caption.objectName));
        label->setText(caption.text(englishMode));
        // A field's name comes from its label, but Qt announces only the label's new text: tell
        // a screen reader that the field's name has changed too.
        if (label->buddy()) {
            QAccessibleEvent renamed(label->buddy(), QAccessible::NameChanged);
            QAccessible::updateAccessibility(&renamed);
        }
    }
    describeSettings();
}

void MainWindow::describeSettings()
{
    // The two firmware notes say which settings depend on the radio's firmware.
    ui->com_2->setAccessibleDescription(ui->label_23->text());
    ui->com_9->setAccessibleDescription(ui->label_23->text());
    ui->com_6->setAccessibleDescription(ui->label_24->text());
}
