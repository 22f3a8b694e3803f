// tmx9ctl's command line and its run: what it refuses before anything is opened, and a trace it
// cannot write.
#include "clifixture.h"
#include "commandline.h"
#include "ctlrun.h"
#include "exitstatus.h"
#include "linerecorder.h"
#include "profile.h"

#include <QFile>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>

#include <unistd.h>

class CliCommandLineTest : public QObject, protected CliFolder
{
    Q_OBJECT

private slots:
    // The fixture folder is set up once and serves as dir_ for every test function below.
    void initTestCase() { setUpFolder(); }

    // --help names each rate --baud takes, in the order the window offers them.
    void baudHelpNamesItsRates()
    {
        // The rates are every choice but the last. The help must name the first as the default,
        // join the middle ones with commas, and put "or" before the last. For example, choices A,
        // B, C, D, E give "A (default), B, C or D;".
        const auto &options = tmx9ctl::optionTable();
        const auto baud = std::find_if(options.begin(), options.end(), [](const auto &option) {
            return qstrcmp(option.name, "baud") == 0;
        });
        QVERIFY(baud != options.end());
        const QStringList rates = tmx9ctl::baudChoices().mid(0, tmx9ctl::baudChoices().size() - 1);
        const QString help = QString::fromUtf8(baud->help);
        QVERIFY2(help.startsWith(QStringLiteral("Computer-side baud rate: %1 (default), %2 or %3;")
                                     .arg(rates.first(), rates.mid(1, rates.size() - 2).join(", "),
                                          rates.last())),
                 qPrintable(help));
    }

    // Each row is a command line that must be refused as a usage error before anything is opened.
    // P becomes the radio's port path, and P// becomes that path with "/dev//". PROFILE becomes a
    // written profile. A leading DIR becomes the test folder, where "link" points to the port and
    // "hard" is a hard link to the profile.
    void usageErrors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("no command") << QStringList{};
        QTest::newRow("unknown option") << QStringList{"read", "--port", "P", "--colour"};
        QTest::newRow("no port") << QStringList{"read"};
        QTest::newRow("no profile") << QStringList{"write", "--port", "P"};
        QTest::newRow("json and out") << QStringList{"read", "--port", "P", "--json", "--out", "f"};
        QTest::newRow("out, two ports")
            << QStringList{"read", "--port", "P", "--port", "Q", "--out", "f"};
        QTest::newRow("no-verify for read") << QStringList{"read", "--port", "P", "--no-verify"};
        QTest::newRow("baud 57600") << QStringList{"read", "--port", "P", "--baud", "57600"};
        QTest::newRow("trace unwritable") << QStringList{"read", "--port", "P", "--trace", "/no/t"};
        QTest::newRow("baud Auto") << QStringList{"read", "--port", "P", "--baud", "Auto"};
        QTest::newRow("baud auto, out, two ports")
            << QStringList{"read", "--port", "P", "--port", "Q", "--baud", "auto", "--out", "f"};
        QTest::newRow("a port twice") << QStringList{"default", "--port", "P", "--port", "P"};
        QTest::newRow("detect with a baud rate")
            << QStringList{"detect", "--port", "P", "--baud", "auto"};
        QTest::newRow("detect with out") << QStringList{"detect", "--port", "P", "--out", "f"};
        QTest::newRow("detect, no-verify") << QStringList{"detect", "--port", "P", "--no-verify"};
        QTest::newRow("check, no profile") << QStringList{"check", "--port", "P"};
        QTest::newRow("check, no-verify")
            << QStringList{"check", "--port", "P", "--no-verify", "p.json"};
        QTest::newRow("check, out") << QStringList{"check", "--port", "P", "--out", "f", "p.json"};
        // Nothing may be written over an input, nor sent to a radio as a trace.
        QTest::newRow("trace over the profile")
            << QStringList{"write", "--port", "P", "--trace", "PROFILE", "PROFILE"};
        QTest::newRow("trace over the profile, another spelling")
            << QStringList{"check", "--port", "P", "--trace", "DIR/./profile.json", "PROFILE"};
        QTest::newRow("trace over a hard link of the profile")
            << QStringList{"write", "--port", "P", "--trace", "DIR/hard", "PROFILE"};
        QTest::newRow("trace over a hard link of the log read")
            << QStringList{"read", "--from-trace", "PROFILE", "--trace", "DIR/hard"};
        QTest::newRow("trace to the port") << QStringList{"read", "--port", "P", "--trace", "P"};
        QTest::newRow("out over the trace")
            << QStringList{"read", "--port", "P", "--trace", "DIR/t", "--out", "DIR/t"};
        QTest::newRow("out over the log read")
            << QStringList{"read", "--from-trace", "PROFILE", "--out", "PROFILE"};
        QTest::newRow("a port and its alias")
            << QStringList{"default", "--port", "P", "--port", "P//"};
        QTest::newRow("a port and a link to it")
            << QStringList{"default", "--port", "P", "--port", "DIR/link"};
        QTest::newRow("empty port name") << QStringList{"read", "--port", ""};
        QTest::newRow("backup-dir, no-backup")
            << QStringList{"default", "--port", "P", "--backup-dir", "DIR", "--no-backup"};
        QTest::newRow("backup-dir for read")
            << QStringList{"read", "--port", "P", "--backup-dir", "DIR"};
        QTest::newRow("from-trace with a baud rate")
            << QStringList{"read", "--from-trace", "PROFILE", "--baud", "9600"};
        QTest::newRow("from-trace, two ports")
            << QStringList{"read", "--from-trace", "PROFILE", "--port", "A", "--port", "B"};
        QTest::newRow("from-trace for write")
            << QStringList{"write", "--port", "P", "--from-trace", "PROFILE", "PROFILE"};
        // One value each: the last of two would be taken silently.
        QTest::newRow("trace twice")
            << QStringList{"read", "--port", "P", "--trace", "DIR/t", "--trace", "DIR/u"};
        QTest::newRow("out twice")
            << QStringList{"read", "--port", "P", "--out", "DIR/o", "--out", "DIR/p"};
        QTest::newRow("baud twice")
            << QStringList{"read", "--port", "P", "--baud", "9600", "--baud", "115200"};
        QTest::newRow("backup-dir twice")
            << QStringList{"default", "--port", "P", "--backup-dir", "DIR", "--backup-dir", "DIR"};
        QTest::newRow("from-trace twice")
            << QStringList{"read", "--from-trace", "PROFILE", "--from-trace", "PROFILE"};
        QTest::newRow("check, empty profile name") << QStringList{"check", "--port", "P", ""};
        QTest::newRow("check of a log")
            << QStringList{"check", "--from-trace", "PROFILE", "PROFILE"};
        QTest::newRow("a short option") << QStringList{"-v"};
    }

    void usageErrors()
    {
        QFETCH(QStringList, arguments);
        // Each row gets a fresh radio, so the empty traffic check applies to that row's run alone.
        auto radio = startRadio();
        QVERIFY(radio);
        const QString profile = profileFile(tmx9::defaultSettings());
        QFile::link(radio->slavePath(), dir_.filePath("link"));
        // ::link fails when the name already exists, so a hard link left by an earlier row is
        // removed first.
        QFile::remove(dir_.filePath("hard"));
        QCOMPARE(::link(QFile::encodeName(profile).constData(),
                        QFile::encodeName(dir_.filePath("hard")).constData()),
                 0);
        // The anchors replace only a whole argument "P", not the P inside "PROFILE". PROFILE is
        // replaced before DIR, so the profile's path is never rewritten as a folder path.
        arguments.replaceInStrings(QRegularExpression("^P$"), radio->slavePath());
        // For example, "/dev/pts/3" becomes "/dev//pts/3": the same port spelled differently,
        // which must count as a duplicate.
        arguments.replaceInStrings(QRegularExpression("^P//$"),
                                   QString(radio->slavePath()).replace("/dev/", "/dev//"));
        arguments.replaceInStrings("PROFILE", profile);
        arguments.replaceInStrings(QRegularExpression("^DIR"), dir_.path());
        // The recorder is made before the run, so it catches any line event the run causes.
        serialports::LineRecorder line;
        const CtlResult result = ctl(arguments);
        QVERIFY2(result.status == tmx9ctl::UsageError, qPrintable(result.text()));
        // A usage error is exactly one line on the error stream, with nothing on standard output.
        QVERIFY(result.out.isEmpty() && result.errLines().size() == 1);
        QVERIFY(result.err.startsWith("tmx9ctl: "));
        // Catches a message that ends one sentence with a period and then runs on after a
        // semicolon.
        QVERIFY2(!result.err.contains(".;"), qPrintable(result.err));
        QVERIFY(line.events().isEmpty()); // nothing opened, not even the wait that settles a port
        QVERIFY(radio->traffic().isEmpty());
        QFile written(profile);
        QVERIFY(written.open(QIODevice::ReadOnly));
        // The profile must still match its default content byte for byte. This shows that the rows
        // pointing a trace or output at an input left the input as it was.
        QCOMPARE(written.readAll(), tmx9::profileJson({tmx9::defaultSettings(), {}, {}}));
        QFile::remove(dir_.filePath("link"));
        QFile::remove(dir_.filePath("hard"));
    }

    void traceThatCannotBeWritten()
    {
        auto radio = startRadio();
        QVERIFY(radio);
        const CtlResult result =
            ctl({"read", "--port", radio->slavePath(), "--trace", "/dev/full"});
        QVERIFY2(result.status == tmx9ctl::UsageError, qPrintable(result.text()));
        QVERIFY(result.out.contains("Serial number"));
        QVERIFY(result.err.startsWith("tmx9ctl: cannot write the trace /dev/full: "));
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(CliCommandLineTest)
#include "tst_cli_commandline.moc"
