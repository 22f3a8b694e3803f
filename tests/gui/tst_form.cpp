// The window as built: object tree, start-up state, slot table, validator, texts, option rules.
#include <QBoxLayout>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMetaMethod>
#include <QProxyStyle>
#include <QSpacerItem>
#include <QStatusBar>
#include <QTest>

#include "deferredicons.h"
#include "registers.h"
#include "settings.h"

#include "windowdriver.h"

namespace {

// One widget as the form should place it: its class, its parent widget's name, the layout holding
// it and its cell there. widgetsInPlace checks each entry against the built window through cellOf.
struct Placement
{
    const char *name;
    const char *className;
    const char *parent; // parent widget's object name
    const char *layout; // object name of the layout holding it
    // For a grid layout these are the cell and spans that QGridLayout reports. For a box layout,
    // row is the widget's index in the layout and the rest are 0, 1, 1, which is what cellOf gives
    // for any layout that is not a grid.
    int row, column, rowSpan, columnSpan;
};

// Every widget of the form in creation order (box-layout entries use row = index).
const Placement kForm[] = {
    {"lineEdit7", "QLineEdit", "centralwidget", "gridLayout_2", 6, 1, 1, 1},
    {"label_21", "QLabel", "centralwidget", "gridLayout_2", 9, 0, 1, 1},
    {"lineEdit3", "QLineEdit", "centralwidget", "gridLayout_2", 2, 1, 1, 1},
    {"label_17", "QLabel", "centralwidget", "gridLayout_2", 7, 0, 1, 1},
    {"lineEdit10", "QLineEdit", "centralwidget", "gridLayout_2", 9, 1, 1, 1},
    {"label_16", "QLabel", "centralwidget", "gridLayout_2", 5, 0, 1, 1},
    {"lineEdit4", "QLineEdit", "centralwidget", "gridLayout_2", 3, 1, 1, 1},
    {"label_15", "QLabel", "centralwidget", "gridLayout_2", 2, 0, 1, 1},
    {"lineEdit9", "QLineEdit", "centralwidget", "gridLayout_2", 8, 1, 1, 1},
    {"label_18", "QLabel", "centralwidget", "gridLayout_2", 4, 0, 1, 1},
    {"label_20", "QLabel", "centralwidget", "gridLayout_2", 8, 0, 1, 1},
    {"label_13", "QLabel", "centralwidget", "gridLayout_2", 0, 0, 1, 1},
    {"lineEdit1", "QLineEdit", "centralwidget", "gridLayout_2", 0, 1, 1, 1},
    {"lineEdit5", "QLineEdit", "centralwidget", "gridLayout_2", 4, 1, 1, 1},
    {"lineEdit6", "QLineEdit", "centralwidget", "gridLayout_2", 5, 1, 1, 1},
    {"lineEdit8", "QLineEdit", "centralwidget", "gridLayout_2", 7, 1, 1, 1},
    {"label_14", "QLabel", "centralwidget", "gridLayout_2", 3, 0, 1, 1},
    {"label_19", "QLabel", "centralwidget", "gridLayout_2", 6, 0, 1, 1},
    {"lineEdit2", "QLineEdit", "centralwidget", "gridLayout_2", 1, 1, 1, 1},
    {"label_12", "QLabel", "centralwidget", "gridLayout_2", 1, 0, 1, 1},
    {"widget_2", "QWidget", "centralwidget", "gridLayout_4", 0, 0, 1, 1},
    {"baud", "QComboBox", "widget_2", "gridLayout", 1, 2, 1, 1},
    {"label_3", "QLabel", "widget_2", "gridLayout", 1, 0, 1, 1},
    {"label_2", "QLabel", "widget_2", "gridLayout", 0, 0, 1, 2},
    {"com", "QComboBox", "widget_2", "gridLayout", 0, 2, 1, 1},
    {"widget", "QWidget", "centralwidget", "gridLayout_4", 0, 1, 1, 1},
    {"open_port", "QPushButton", "widget", "verticalLayout", 0, 0, 1, 1},
    {"refreshSerial", "QPushButton", "widget", "verticalLayout", 1, 0, 1, 1},
    {"label_11", "QLabel", "centralwidget", "gridLayout_3", 9, 0, 1, 1},
    {"com_3", "QComboBox", "centralwidget", "gridLayout_3", 1, 1, 1, 1},
    {"label_22", "QLabel", "centralwidget", "gridLayout_3", 6, 0, 1, 1},
    {"label_10", "QLabel", "centralwidget", "gridLayout_3", 8, 0, 1, 1},
    {"label_6", "QLabel", "centralwidget", "gridLayout_3", 2, 0, 1, 1},
    {"lineEditAPP", "QLineEdit", "centralwidget", "gridLayout_3", 9, 1, 1, 1},
    {"lineEditSN", "QLineEdit", "centralwidget", "gridLayout_3", 8, 1, 1, 1},
    {"com_6", "QComboBox", "centralwidget", "gridLayout_3", 4, 1, 1, 1},
    {"com_8", "QComboBox", "centralwidget", "gridLayout_3", 6, 1, 1, 1},
    {"label_4", "QLabel", "centralwidget", "gridLayout_3", 0, 0, 1, 1},
    {"com_7", "QComboBox", "centralwidget", "gridLayout_3", 5, 1, 1, 1},
    {"com_5", "QComboBox", "centralwidget", "gridLayout_3", 3, 1, 1, 1},
    {"label_7", "QLabel", "centralwidget", "gridLayout_3", 3, 0, 1, 1},
    {"com_2", "QComboBox", "centralwidget", "gridLayout_3", 0, 1, 1, 1},
    {"label_8", "QLabel", "centralwidget", "gridLayout_3", 4, 0, 1, 1},
    {"label_9", "QLabel", "centralwidget", "gridLayout_3", 5, 0, 1, 1},
    {"label_5", "QLabel", "centralwidget", "gridLayout_3", 1, 0, 1, 1},
    {"com_4", "QComboBox", "centralwidget", "gridLayout_3", 2, 1, 1, 1},
    {"label_25", "QLabel", "centralwidget", "gridLayout_3", 7, 0, 1, 1},
    {"com_9", "QComboBox", "centralwidget", "gridLayout_3", 7, 1, 1, 1},
    {"open_port_2", "QPushButton", "centralwidget", "horizontalLayout", 0, 0, 1, 1},
    {"open_port_3", "QPushButton", "centralwidget", "horizontalLayout", 1, 0, 1, 1},
    {"open_port_4", "QPushButton", "centralwidget", "gridLayout_5", 4, 2, 1, 1},
    {"checkBox", "QCheckBox", "centralwidget", "gridLayout_5", 5, 2, 1, 1},
    {"label_23", "QLabel", "centralwidget", "gridLayout_5", 2, 0, 1, 3},
    {"label_24", "QLabel", "centralwidget", "gridLayout_5", 3, 0, 1, 3},
};

// Nested layouts: name, holder, cell.
struct NestedLayout
{
    // The nested layout's own object name, checked against the name found in the window.
    const char *name;
    const char *className;
    // Object name of the layout that holds this one as an item; the cell below is read from the
    // holder, not from a widget.
    const char *holder;
    int row, column, rowSpan, columnSpan;
};
// gridLayout_5 is the only entry held by gridLayout_6, the central widget's layout; every other
// nested layout sits in gridLayout_5. For example, gridLayout_2 (the channel edits) spans two rows
// at column 2, and the port area gridLayout_4 sits at (0, 0).
const NestedLayout kLayouts[] = {
    {"gridLayout_5", "QGridLayout", "gridLayout_6", 0, 0, 1, 1},
    {"gridLayout_2", "QGridLayout", "gridLayout_5", 0, 2, 2, 1},
    {"gridLayout_4", "QGridLayout", "gridLayout_5", 0, 0, 1, 1},
    {"gridLayout_3", "QGridLayout", "gridLayout_5", 1, 0, 1, 1},
    {"horizontalLayout", "QHBoxLayout", "gridLayout_5", 4, 0, 1, 1},
};

// The position of an item in a layout. The -1 defaults stand for "not in this layout", so a
// missing item never equals an expected cell, since every expected value in kForm and kLayouts is
// 0 or more.
struct Cell
{
    int row = -1, column = -1, rowSpan = -1, columnSpan = -1;
    bool operator==(const Cell &o) const
    {
        return row == o.row && column == o.column && rowSpan == o.rowSpan &&
               columnSpan == o.columnSpan;
    }
};

// For a grid, the cell comes from QGridLayout::getItemPosition. For any other layout, the item
// index becomes the row, in column 0 with spans of 1. A negative index on a non-grid layout leaves
// all four values at -1.
Cell cellOf(QLayout *layout, int index)
{
    Cell cell;
    if (auto *grid = qobject_cast<QGridLayout *>(layout)) {
        grid->getItemPosition(index, &cell.row, &cell.column, &cell.rowSpan, &cell.columnSpan);
    } else if (index >= 0) {
        // For example, refreshSerial at index 1 of verticalLayout gives {1, 0, 1, 1}, matching its
        // kForm entry.
        cell = {index, 0, 1, 1};
    }
    return cell;
}

const QStringList kChannelEdits = {"lineEdit1", "lineEdit2", "lineEdit3", "lineEdit4",
                                   "lineEdit5", "lineEdit6", "lineEdit7", "lineEdit8",
                                   "lineEdit9", "lineEdit10"};

} // namespace

// Each test builds its own WindowDriver, so no window state passes between tests. The one that
// installs the deferring style is declared last because QtTest runs private slots in declaration
// order.
class FormTest : public QObject
{
    Q_OBJECT

private slots:
    // Checks the whole object tree: each widget's class, parent and cell, each nested layout's
    // holder cell, the spacer, the margins, the child order and the bars.
    void widgetsInPlace()
    {
        WindowDriver driver;
        MainWindow &w = driver.window();
        QWidget *central = w.centralWidget();
        QCOMPARE(central->objectName(), QStringLiteral("centralwidget"));
        QCOMPARE(central->layout()->objectName(), QStringLiteral("gridLayout_6"));

        QStringList creationOrder;
        for (const Placement &p : kForm) {
            auto *widget = w.findChild<QWidget *>(QLatin1String(p.name));
            QVERIFY2(widget, p.name);
            QCOMPARE(widget->metaObject()->className(), p.className);
            QCOMPARE(widget->parentWidget()->objectName(), QLatin1String(p.parent));
            auto *layout = w.findChild<QLayout *>(QLatin1String(p.layout));
            QVERIFY2(layout, p.layout);
            const Cell expected{p.row, p.column, p.rowSpan, p.columnSpan};
            // indexOf gives -1 when the widget is not an item of that layout. cellOf then returns
            // the all -1 cell, and the check fails under the widget's name.
            QVERIFY2(cellOf(layout, layout->indexOf(widget)) == expected, p.name);
            creationOrder << QLatin1String(p.name);
        }
        for (const NestedLayout &n : kLayouts) {
            auto *layout = w.findChild<QLayout *>(QLatin1String(n.name));
            QVERIFY2(layout, n.name);
            QCOMPARE(layout->metaObject()->className(), n.className);
            auto *holder = w.findChild<QLayout *>(QLatin1String(n.holder));
            // Stays -1 if the holder has no item wrapping this layout, which fails the comparison
            // below.
            int index = -1;
            for (int i = 0; i < holder->count(); ++i)
                if (holder->itemAt(i)->layout() == layout)
                    index = i;
            const Cell expected{n.row, n.column, n.rowSpan, n.columnSpan};
            QVERIFY2(cellOf(holder, index) == expected, n.name);
        }

        // The spacer sits between the port area and the channel table.
        auto *main = w.findChild<QGridLayout *>(QStringLiteral("gridLayout_5"));
        // Cell (0, 1) of gridLayout_5 lies between the port area at (0, 0) and the channel grid at
        // (0, 2). That cell is expected to hold a spacer, not a widget.
        QSpacerItem *spacer = main->itemAtPosition(0, 1)->spacerItem();
        QVERIFY(spacer);
        QCOMPARE(spacer->sizeHint(), QSize(40, 20));
        QCOMPARE(spacer->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
        QCOMPARE(spacer->sizePolicy().verticalPolicy(), QSizePolicy::Minimum);

        // No layout sets margins of its own: each layout on a widget takes the style's.
        for (QLayout *layout : central->findChildren<QLayout *>()) {
            // A layout installed on a widget has that widget as its QObject parent. A nested
            // layout's parent is the layout that holds it, so only top-level layouts of a widget
            // are checked for margins.
            if (layout->parent() != layout->parentWidget())
                continue; // a nested layout has none
            // The style's left margin for that widget is taken as the value all four margins must
            // share; it must also be positive.
            const int m = w.style()->pixelMetric(QStyle::PM_LayoutLeftMargin, nullptr,
                                                 layout->parentWidget());
            QVERIFY2(m > 0 && layout->contentsMargins() == QMargins(m, m, m, m),
                     qPrintable(layout->objectName()));
        }

        // Children of each container appear in creation order.
        QStringList actual;
        // QObject::children() keeps insertion order, so the widget children of centralwidget
        // appear in the order they were created. Layouts among the children are skipped by
        // isWidgetType.
        for (QObject *child : central->children())
            if (child->isWidgetType())
                actual << child->objectName();
        QStringList expectedCentral;
        for (const Placement &p : kForm)
            if (QLatin1String(p.parent) == QLatin1String("centralwidget"))
                expectedCentral << QLatin1String(p.name);
        QCOMPARE(actual, expectedCentral);

        // A slot named after open_port_5 exists, but no widget of that name does;
        // slotsNamedAfterTheFormAreConnected depends on this too.
        QVERIFY(!w.findChild<QObject *>(QStringLiteral("open_port_5")));
        QCOMPARE(w.menuBar()->objectName(), QStringLiteral("menubar"));
        QVERIFY(w.menuBar()->actions().isEmpty());
        QCOMPARE(w.statusBar()->objectName(), QStringLiteral("statusbar"));
        QCOMPARE(w.objectName(), QStringLiteral("MainWindow"));
        QCOMPARE(w.findChild<QComboBox *>("com_3")->minimumSize(), QSize(0, 0));
    }

    // In kForm, lineEdit7 is followed by label_21, lineEdit3, label_17 and lineEdit10. Labels take
    // no Tab focus, so the first two tab stops after it are lineEdit3 and lineEdit10, which shows
    // the focus chain follows creation order rather than grid position.
    void tabOrderFollowsCreation()
    {
        WindowDriver driver;
        QWidget *from = driver.channelEdit(7);
        QStringList next;
        // Walks the focus chain and counts only widgets whose policy includes Tab focus, stopping
        // once two are found.
        for (QWidget *w = from->nextInFocusChain(); next.size() < 2; w = w->nextInFocusChain())
            if (w->focusPolicy() & Qt::TabFocus)
                next << w->objectName();
        QCOMPARE(next, QStringList({"lineEdit3", "lineEdit10"}));
    }

    void startUpState()
    {
        WindowDriver driver;
        MainWindow &w = driver.window();
        QCOMPARE(w.size(), QSize(600, 500));
        QCOMPARE(w.minimumSize(), QSize(600, 500));
        QCOMPARE(w.maximumSize(), QSize(1000, 800));
        QCOMPARE(w.windowTitle(), QStringLiteral("TMX9_Config_V0.0.2_20240325"));
        QVERIFY(w.testAttribute(Qt::WA_QuitOnClose));

        // The three action buttons start disabled but checkable; open_port is checkable and
        // refreshSerial is not.
        for (const char *name : {"open_port_2", "open_port_3", "open_port_4"}) {
            QVERIFY2(!driver.button(name)->isEnabled(), name);
            QVERIFY2(driver.button(name)->isCheckable(), name);
        }
        QVERIFY(driver.button("open_port")->isCheckable());
        QVERIFY(!driver.button("refreshSerial")->isCheckable());
        for (const char *name : {"com", "baud", "open_port", "refreshSerial"})
            QVERIFY2(w.findChild<QWidget *>(name)->isEnabled(), name);
        QCOMPARE(driver.combo("com")->count(), 0);

        // Each option combo's items in display order. Every combo starts on index 0 and is not
        // editable, so only these texts can be chosen.
        const QList<QPair<const char *, QStringList>> items = {
            {"baud", {"115200", "4800", "9600", "19200", "38400"}},
            {"com_2", {"LORA", "FSK"}},
            {"com_3", {"Transparent", "TT450S", "MAC", "South"}},
            {"com_4", {"H", "L"}},
            {"com_5", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9"}},
            {"com_6", {"11000", "18000", "6000", "3500", "9600", "19200"}},
            {"com_7", {"115200", "38400", "19200", "9600"}},
            {"com_8", {"disable", "enable"}},
            {"com_9", {"TX", "RX"}},
        };
        for (const auto &[name, texts] : items) {
            QComboBox *combo = driver.combo(name);
            QStringList actual;
            for (int i = 0; i < combo->count(); ++i)
                actual << combo->itemText(i);
            QCOMPARE(actual, texts);
            QCOMPARE(combo->currentIndex(), 0);
            QVERIFY(!combo->isEditable());
        }
        // tmx9ctl's --baud and the search take their rates from the list this combo shows.
        QStringList rates;
        // kComputerRates must list the same rates in the same order as the baud combo;
        // items.first() is the baud entry.
        for (const int rate : tmx9::kComputerRates)
            rates << QString::number(rate);
        QCOMPARE(rates, items.first().second);
        QVERIFY(driver.combo("com_9")->isEnabled());
        for (int n = 1; n <= 10; ++n)
            QVERIFY(driver.channelEdit(n)->text().isEmpty());
        // The interface starts in Chinese: the English flag is off and open_port shows its Chinese
        // caption.
        QVERIFY(!englishMode);
        QCOMPARE(driver.button("open_port")->text(), QStringLiteral("打开串口"));
    }

    // The settings' table and the form agree: each row's combo holds its options in their order
    // and starts on the default, and its label, the combo's buddy, shows the row's text.
    void settingsTableMatchesTheForm()
    {
        WindowDriver driver;
        MainWindow &w = driver.window();
        const tmx9::RadioSettings defaults = tmx9::defaultSettings();
        // Each settings row names its combo and label. The combo's items must equal
        // optionTexts(row), and its starting text must be the default read through the row's
        // pointer to a RadioSettings member.
        for (const tmx9::Setting &row : tmx9::settingRows()) {
            QComboBox *combo = driver.combo(row.widget);
            auto *label = w.findChild<QLabel *>(QLatin1String(row.label));
            QVERIFY2(combo && label, row.widget);
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            QCOMPARE(items, tmx9::optionTexts(row));
            QCOMPARE(combo->currentText(), defaults.*row.member);
            // The label must be the combo's buddy and show the row's Chinese text, since English
            // is off at start.
            QCOMPARE(label->buddy(), combo);
            QCOMPARE(label->text(), QString::fromUtf8(row.chinese));
        }
    }

    // The window's own methods, in declaration order, must be exactly these twelve private void
    // slots.
    void slotTable()
    {
        WindowDriver driver;
        const QMetaObject *meta = driver.window().metaObject();
        QCOMPARE(meta->className(), "MainWindow");
        const QByteArrayList expected = {
            "on_open_port_2_clicked()",
            "on_open_port_clicked()",
            "sleep(int)",
            "on_refreshSerial_clicked()",
            "Read_Date()",
            "on_open_port_4_clicked()",
            "on_open_port_3_clicked()",
            "on_open_port_5_clicked()",
            "on_checkBox_stateChanged(int)",
            "onTimeout()",
            "on_com_2_currentTextChanged(QString)",
            "on_com_6_currentTextChanged(QString)",
        };
        // methodOffset skips the methods inherited from QMainWindow and its bases. Any added
        // signal, slot or invokable on MainWindow changes this count and fails the test.
        QCOMPARE(meta->methodCount() - meta->methodOffset(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QMetaMethod method = meta->method(meta->methodOffset() + i);
            QCOMPARE(method.methodSignature(), expected.at(i));
            QCOMPARE(method.access(), QMetaMethod::Private);
            QCOMPARE(method.methodType(), QMetaMethod::Slot);
            QCOMPARE(method.returnType(), int(QMetaType::Void));
        }
    }

    // The window wires the form itself (no connection by name): every slot named after one of
    // the form's widgets and a signal of it has that signal connected to the window.
    void slotsNamedAfterTheFormAreConnected()
    {
        WindowDriver driver;
        MainWindow &w = driver.window();
        const QMetaObject *meta = w.metaObject();
        QByteArrayList wired, unwired;
        for (int i = meta->methodOffset(); i < meta->methodCount(); ++i) {
            const QMetaMethod slot = meta->method(i);
            const QByteArray name = slot.name();
            // The slot name is split at its last underscore. For example, on_open_port_2_clicked
            // gives the object name open_port_2 (from index 3 up to the split) and the signal name
            // clicked. A split below 3 means there is no underscore after "on_".
            const int split = name.lastIndexOf('_');
            if (!name.startsWith("on_") || split < 3)
                continue;
            QObject *sender = w.findChild<QObject *>(QString::fromLatin1(name.mid(3, split - 3)));
            QMetaMethod signal;
            // The first signal of the sender with that name and arguments the slot can accept is
            // used. No sender leaves the signal invalid.
            for (int j = 0; sender && j < sender->metaObject()->methodCount(); ++j) {
                const QMetaMethod m = sender->metaObject()->method(j);
                if (m.methodType() == QMetaMethod::Signal && m.name() == name.mid(split + 1) &&
                    QMetaObject::checkConnectArgs(m, slot)) {
                    signal = m;
                    break;
                }
            }
            if (!signal.isValid())
                unwired << name;
            else if (QObject::disconnect(sender, signal, &w, QMetaMethod())) // any slot of w
                wired << name;
            else
                QFAIL(name + " is not connected to its widget's signal");
        }
        // Of the twelve slots, nine start with on_; sleep, Read_Date and onTimeout do not. Taking
        // away on_open_port_5_clicked, which has no widget, leaves 8 that are wired.
        QCOMPARE(wired.size(), 8);
        QCOMPARE(unwired, QByteArrayList{"on_open_port_5_clicked"}); // the form has no such button
    }

    // One QDoubleValidator, owned by the window, is shared by all ten channel edits. It accepts
    // 200 to 500 with up to four decimals in standard notation; the serial-number and firmware
    // fields have none.
    void validatorOnChannelEditsOnly()
    {
        WindowDriver driver;
        auto *shared = qobject_cast<const QDoubleValidator *>(driver.channelEdit(1)->validator());
        QVERIFY(shared);
        QCOMPARE(shared->parent(), &driver.window());
        QCOMPARE(shared->bottom(), 200.0);
        QCOMPARE(shared->top(), 500.0);
        QCOMPARE(shared->decimals(), 4);
        QCOMPARE(shared->notation(), QDoubleValidator::StandardNotation);
        for (int n = 2; n <= 10; ++n)
            QCOMPARE(driver.channelEdit(n)->validator(), shared);
        QVERIFY(!driver.edit("lineEditSN")->validator());
        QVERIFY(!driver.edit("lineEditAPP")->validator());

        QLineEdit *edit = driver.channelEdit(1);
        QTest::keyClicks(edit, "454.12345");
        // A fifth decimal is rejected as the key is typed, so the text stops at four decimals.
        QCOMPARE(edit->text(), QStringLiteral("454.1234")); // a fifth decimal cannot be typed
        edit->clear();
        QTest::keyClicks(edit, "4e2");
        // Standard notation does not accept exponent form, even though 4e2 would be 400 and within
        // range.
        QVERIFY(!edit->hasAcceptableInput());
        edit->clear();
        QTest::keyClicks(edit, "600");
        QVERIFY(!edit->hasAcceptableInput());
        edit->clear();
        QTest::keyClicks(edit, "500");
        // The top of the range is inclusive, so 500 is acceptable while 600 is not.
        QVERIFY(edit->hasAcceptableInput());

        // With no validator, the serial-number field keeps any text, including what would look
        // like a number in exponent form.
        QTest::keyClicks(driver.edit("lineEditSN"), "any text 1e9!");
        QCOMPARE(driver.edit("lineEditSN")->text(), QStringLiteral("any text 1e9!"));
    }

    // Last: the application keeps the deferring style from here on, as the program does.
    void menuBarArrowIsTheStylesLoadedWhenDrawn()
    {
        // The arrow is drawn by the application's own style before the proxy is installed. The
        // proxy's icon must then be a non-null icon whose 16-pixel image is identical, and the
        // proxy must sit on the style that was chosen before.
        const auto which = QStyle::SP_ToolBarHorizontalExtensionButton;
        const QString chosen = QApplication::style()->objectName();
        const QImage arrow = QApplication::style()->standardIcon(which).pixmap(16).toImage();
        deferredicons::install();
        auto *style = qobject_cast<QProxyStyle *>(QApplication::style());
        QVERIFY(style);
        QCOMPARE(style->baseStyle()->objectName(), chosen);
        const QIcon deferred = style->standardIcon(which);
        QVERIFY(!deferred.isNull());
        QCOMPARE(deferred.pixmap(16).toImage(), arrow);
    }
};

// QTEST_MAIN creates the QApplication before the first test runs, unlike tst_earlystyle, which
// installs the style before one exists.
QTEST_MAIN(FormTest)
#include "tst_form.moc"
