// The real window for a screen reader's test, as tmx9-config shows it but with an empty port list
// (no port of the machine is listed, let alone opened). Prints "ready" once the window is shown,
// then every change of a channel field's text as "OBJECTNAME TEXT", so the test sees what reached
// the window.
#include <QApplication>
#include <QLineEdit>
#include <QTimer>

#include <cstdio>

#include "mainwindow.h"
#include "portlist.h"

int main(int argc, char *argv[])
{
    serialports::setCandidateSource([] { return QStringList(); });
    QApplication app(argc, argv);
    MainWindow window;
    for (QLineEdit *edit : window.findChildren<QLineEdit *>()) {
        QObject::connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &text) {
            std::printf("%s %s\n", qPrintable(edit->objectName()), qUtf8Printable(text));
            std::fflush(stdout);
        });
    }
    window.show();
    QTimer::singleShot(0, &window, [] {
        std::printf("ready\n");
        std::fflush(stdout);
    });
    return app.exec();
}
