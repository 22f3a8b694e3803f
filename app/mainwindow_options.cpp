#include <QComboBox>

#include "mainwindow.h"
#include "settings.h"

// The option rule keeps the leading setting, the setting whose options it limits and the settings
// chosen under one of its texts only consistent. Each combo's change may trigger the other's once;
// the second finds its combo already showing the right text.

void MainWindow::on_com_2_currentTextChanged(const QString &arg1)
{
    followOptionRule("com_2", arg1);
}

void MainWindow::on_com_6_currentTextChanged(const QString &arg1)
{
    followOptionRule("com_6", arg1);
}

void MainWindow::followOptionRule(const char *widget, const QString &text)
{
    const tmx9::Setting &leader = tmx9::leadingSetting();
    const tmx9::Setting &limited = tmx9::limitedSetting();
    if (qstrcmp(widget, leader.widget) != 0) {
        comboFor(leader.field)->setCurrentText(tmx9::leaderTextFor(limited, text));
        return;
    }
    if (!tmx9::optionTexts(leader).contains(text))
        return;
    for (const tmx9::Setting &row : tmx9::settingRows()) {
        if (row.onlyUnder) // keeps its selection while off
            comboFor(row.field)->setEnabled(text == QLatin1String(row.onlyUnder));
    }
    QComboBox *options = comboFor(limited.field);
    const QStringList going = tmx9::optionsUnder(limited, text);
    if (!going.contains(options->currentText()))
        options->setCurrentText(going.value(0));
}
