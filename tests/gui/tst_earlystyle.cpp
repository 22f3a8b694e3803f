// The deferring style asked for before the application exists, as main() once did: nothing then
// names the desktop's style, and Qt's proxy would have fallen back to the Windows style.
#include <QApplication>
#include <QProxyStyle>
#include <QTest>

#include "deferredicons.h"

class EarlyStyleTest : public QObject
{
    Q_OBJECT

private slots:
    void leavesTheApplicationsChoice()
    {
        QVERIFY(!qobject_cast<QProxyStyle *>(QApplication::style()));
        // Once the application exists, the proxy sits on the style it chose.
        const QString chosen = QApplication::style()->objectName();
        deferredicons::install();
        auto *style = qobject_cast<QProxyStyle *>(QApplication::style());
        QVERIFY(style);
        QCOMPARE(style->baseStyle()->objectName(), chosen);
    }
};

int main(int argc, char *argv[])
{
    deferredicons::install();
    QApplication app(argc, argv);
    EarlyStyleTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_earlystyle.moc"
