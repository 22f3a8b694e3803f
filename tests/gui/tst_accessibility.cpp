// The window as assistive technology sees it: each field named by its label in both languages,
// the firmware notes as descriptions, every control reached and used from the keyboard alone.
#include <QAccessible>
#include <QCheckBox>
#include <QLabel>
#include <QSet>
#include <QTest>

#include "displaytexts.h"
#include "ptypeer.h"
#include "windowdriver.h"

namespace {

// A field and the label whose text it carries: as its name, or, for the two firmware notes, as its
// description. The texts are the form's, in both languages.
struct Labelled
{
    const char *field;
    const char *label;
    QAccessible::Text text = QAccessible::Name;
};
const Labelled kLabelled[] = {
    {"com", "label_2"},
    {"baud", "label_3"},
    {"com_2", "label_4"},
    {"com_3", "label_5"},
    {"com_4", "label_6"},
    {"com_5", "label_7"},
    {"com_6", "label_8"},
    {"com_7", "label_9"},
    {"lineEditSN", "label_10"},
    {"lineEditAPP", "label_11"},
    {"com_8", "label_22"},
    {"com_9", "label_25"},
    {"lineEdit1", "label_13"},
    {"lineEdit2", "label_12"},
    {"lineEdit3", "label_15"},
    {"lineEdit4", "label_14"},
    {"lineEdit5", "label_18"},
    {"lineEdit6", "label_16"},
    {"lineEdit7", "label_19"},
    {"lineEdit8", "label_17"},
    {"lineEdit9", "label_20"},
    {"lineEdit10", "label_21"},
    {"com_2", "label_23", QAccessible::Description},
    {"com_9", "label_23", QAccessible::Description},
    {"com_6", "label_24", QAccessible::Description},
};

QString labelText(const char *label, bool english)
{
    for (const displaytexts::Caption &caption : displaytexts::labels()) {
        if (qstrcmp(caption.objectName, label) == 0)
            return caption.text(english);
    }
    return QStringLiteral("(no caption for %1)").arg(label);
}

// The window's controls a keyboard user can use now, or all of them.
QSet<QString> controls(MainWindow &w, bool enabledOnly)
{
    QSet<QString> names;
    for (QWidget *widget : w.findChildren<QWidget *>()) {
        const bool control = qobject_cast<QAbstractButton *>(widget) ||
                             qobject_cast<QComboBox *>(widget) || qobject_cast<QLineEdit *>(widget);
        if (control && widget->isVisible() && (widget->isEnabled() || !enabledOnly))
            names << widget->objectName();
    }
    return names;
}

// Presses Tab from the focused control until focus comes back to it; every control on the way
// must have a name to announce and come once.
QSet<QString> tabAround(MainWindow &w)
{
    QSet<QString> reached;
    QWidget *first = w.focusWidget();
    for (QWidget *at = first; at && reached.size() <= controls(w, false).size();) {
        const QString name = QAccessible::queryAccessibleInterface(at)->text(QAccessible::Name);
        if (name.isEmpty() || reached.contains(at->objectName()))
            return {QStringLiteral("unnamed or twice: ") + at->objectName()};
        reached << at->objectName();
        QTest::keyClick(at, Qt::Key_Tab);
        at = w.focusWidget();
        if (at == first)
            break;
    }
    return reached;
}

} // namespace

class AccessibilityTest : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { englishMode = false; }

    void fieldsAreNamedAndDescribedByTheirLabels()
    {
        WindowDriver driver;
        MainWindow &w = driver.window();
        for (const bool english : {false, true}) {
            if (english)
                w.findChild<QCheckBox *>("checkBox")->setChecked(true);
            for (const Labelled &row : kLabelled) {
                const QByteArray where = QByteArray(row.field) + (english ? " in English" : "");
                QWidget *field = w.findChild<QWidget *>(row.field);
                QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(field);
                QVERIFY2(iface, where);
                const QString expected = labelText(row.label, english);
                if (row.text == QAccessible::Description) {
                    QCOMPARE(iface->text(QAccessible::Description), expected);
                    continue;
                }
                const auto labels = iface->relations(QAccessible::Label);
                QVERIFY2(labels.size() == 1, where);
                QCOMPARE(labels.first().first->text(QAccessible::Name), expected);
                QString name = expected;
#ifdef Q_OS_UNIX
                // AT-SPI names a combo box by its current item; the label reaches a screen reader
                // through the relation above.
                if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->count())
                    name = combo->currentText();
#endif
                QCOMPARE(iface->text(QAccessible::Name), name);
            }
        }
    }

    void keyboardReachesAndUsesEveryControl()
    {
        PtyPeer radio;
        WindowDriver driver;
        MainWindow &w = driver.window();
        w.show();
        QApplication::setActiveWindow(&w);
        QVERIFY(QTest::qWaitForWindowActive(&w));

        // With the port closed and open (which enables and disables controls), Tab reaches all.
        QSet<QString> reached = tabAround(w);
        QCOMPARE(reached, controls(w, true));
        driver.openPort(radio.slavePath());
        const QSet<QString> whileOpen = tabAround(w);
        QCOMPARE(whileOpen, controls(w, true));
        QCOMPARE(reached + whileOpen, controls(w, false));

        // Each kind of control used with the keys a keyboard user has.
        driver.channelEdit(1)->setFocus();
        QTest::keyClicks(driver.channelEdit(1), "433.125");
        QCOMPARE(driver.channelEdit(1)->text(), QStringLiteral("433.125"));
        QTest::keyClick(driver.combo("com_5"), Qt::Key_Down);
        QCOMPARE(driver.combo("com_5")->currentText(), QStringLiteral("1"));
        QTest::keyClick(w.findChild<QCheckBox *>("checkBox"), Qt::Key_Space);
        QVERIFY(englishMode);
        QTest::keyClick(driver.button("open_port"), Qt::Key_Space);
        QCOMPARE(driver.button("open_port")->text(), QStringLiteral("Open SerialPort"));
        QVERIFY(!driver.button("open_port_2")->isEnabled());
    }
};

QTEST_MAIN(AccessibilityTest)
#include "tst_accessibility.moc"
