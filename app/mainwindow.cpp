#include "mainwindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include "registers.h"
#include "ui_mainwindow.h"

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent), ui(new Ui::MainWindow)
{
    ui->setupUi(this);
    setAttribute(Qt::WA_QuitOnClose, true);

    // The form's signals, connected here rather than matched by name (uic -a): matching every
    // slot's name against all 57 widgets' signals costs more at start-up than the rest of this
    // constructor. The slots keep their names.
    connect(ui->open_port, &QPushButton::clicked, this, &MainWindow::on_open_port_clicked);
    connect(ui->open_port_2, &QPushButton::clicked, this, &MainWindow::on_open_port_2_clicked);
    connect(ui->open_port_3, &QPushButton::clicked, this, &MainWindow::on_open_port_3_clicked);
    connect(ui->open_port_4, &QPushButton::clicked, this, &MainWindow::on_open_port_4_clicked);
    connect(ui->refreshSerial, &QPushButton::clicked, this, &MainWindow::on_refreshSerial_clicked);
    connect(ui->checkBox, &QCheckBox::stateChanged, this, &MainWindow::on_checkBox_stateChanged);
    connect(ui->com_2, &QComboBox::currentTextChanged, this,
            &MainWindow::on_com_2_currentTextChanged);
    connect(ui->com_6, &QComboBox::currentTextChanged, this,
            &MainWindow::on_com_6_currentTextChanged);

    resize(600, 500);
    setMinimumSize(600, 500);
    setMaximumSize(1000, 800);
    setWindowTitle(QStringLiteral("TMX9_Config_V0.0.2_20240325"));

    // No radio command before a port is open.
    ui->open_port_2->setEnabled(false);
    ui->open_port_3->setEnabled(false);
    ui->open_port_4->setEnabled(false);

    auto *channelValidator = new QDoubleValidator(200, 500, 4, this);
    channelValidator->setNotation(QDoubleValidator::StandardNotation);
    for (QLineEdit *edit : channelEdits()) {
        if (edit)
            edit->setValidator(channelValidator);
    }

    readTimer = new QTimer(this);
    // A coarse timer may fire up to 5% early and fail a read whose answer is still on its way.
    readTimer->setTimerType(Qt::PreciseTimer);
    connect(readTimer, &QTimer::timeout, this, &MainWindow::onTimeout);
    // A device that vanishes (a pulled cable, a closed pseudo-terminal) leaves the port readable
    // for ever, each read failing at once: the event loop would spin. Release the device then,
    // but change nothing the user sees: the window does not notice a removed device, and the
    // close click works as usual.
    connect(&serialLine, &serialports::SerialEngine::lost, this, &MainWindow::releaseLostPort);

    describeSettings();
    refreshPortList();
}

// The port is deliberately left as it is: it belongs to the process, not to the window.
MainWindow::~MainWindow()
{
    delete ui;
}

QVector<QLineEdit *> MainWindow::channelEdits() const
{
    QVector<QLineEdit *> edits;
    for (int n = 1; n <= tmx9::kChannelCount; ++n)
        edits << findChild<QLineEdit *>(QStringLiteral("lineEdit%1").arg(n));
    return edits;
}

QComboBox *MainWindow::comboFor(tmx9::Field field) const
{
    return findChild<QComboBox *>(QLatin1String(tmx9::settingRow(field).widget));
}

tmx9::RadioSettings MainWindow::formSettings() const
{
    tmx9::RadioSettings settings;
    for (const tmx9::Setting &row : tmx9::settingRows())
        settings.*row.member = comboFor(row.field)->currentText();
    for (const QLineEdit *edit : channelEdits()) {
        if (edit)
            settings.frequencies << edit->text();
    }
    return settings;
}

void MainWindow::showSettings(const tmx9::RadioSettings &settings,
                              const QVector<tmx9::Field> &order)
{
    for (const tmx9::Field field : order) {
        const QString &text = settings.*tmx9::settingOf(field);
        if (!text.isNull()) // unknown: the combo keeps its value
            comboFor(field)->setCurrentText(text);
    }
    const QVector<QLineEdit *> edits = channelEdits();
    for (int i = 0; i < settings.frequencies.size() && i < edits.size(); ++i) {
        if (edits.at(i))
            edits.at(i)->setText(settings.frequencies.at(i));
    }
}
