#include <QComboBox>

#include "mainwindow.h"
#include "settings.h"

// The option rule keeps the modulation, the air baud rate and the settings chosen under one
// modulation only consistent. Each combo's change may trigger the other's once; the second finds
// its combo already showing the right text.

void MainWindow::on_com_2_currentTextChanged(const QString &arg1)
{
    if (!tmx9::optionTexts(tmx9::Field::Modulation).contains(arg1))
        return;
    for (const tmx9::Setting &row : tmx9::settingRows()) {
        if (row.onlyUnder) // keeps its selection while off
            comboFor(row.field)->setEnabled(arg1 == QLatin1String(row.onlyUnder));
    }
    QComboBox *rates = comboFor(tmx9::Field::AirBaud);
    const QStringList going = tmx9::airBaudRatesOf(arg1);
    if (!going.contains(rates->currentText()))
        rates->setCurrentText(going.value(0));
}

void MainWindow::on_com_6_currentTextChanged(const QString &arg1)
{
    comboFor(tmx9::Field::Modulation)->setCurrentText(tmx9::modulationFor(arg1));
}
