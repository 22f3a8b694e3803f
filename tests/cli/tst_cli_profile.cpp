// Profiles: no radio needed.
#include "frames.h"
#include "profile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

using tmx9::RadioSettings;

namespace {

// The default settings with a serial number and a version, parsed back into an object so a test
// can change one key.
QJsonObject validProfile()
{
    return QJsonDocument::fromJson(tmx9::profileJson({tmx9::defaultSettings(), "SN1", "V1"}))
        .object();
}

// `key`: a key, "frequencies[N]" for one entry, or "raw" to use `value` as the whole text. An
// undefined value removes the key.
QByteArray changed(const QString &key, const QJsonValue &value)
{
    if (key == QLatin1String("raw"))
        return value.toString().toUtf8();
    QJsonObject profile = validProfile();
    // "frequencies[3]": mid(12) leaves "3]" and chopped(1) leaves "3", the index replaced.
    if (key.startsWith(QLatin1String("frequencies["))) {
        QJsonArray list = profile.value("frequencies").toArray();
        list[key.mid(12).chopped(1).toInt()] = value;
        profile.insert("frequencies", list);
    } else if (value.isUndefined()) {
        profile.remove(key);
    } else {
        profile.insert(key, value);
    }
    return QJsonDocument(profile).toJson();
}

// The valid profile with `key` given once more, first, holding `json`.
QString withDuplicate(const QString &key, const QString &json)
{
    // toJson starts with '{', so replacing that one character puts the extra key first, before the
    // original; a QJsonObject would keep only one of the two, so the text is built by hand.
    return QString::fromUtf8(QJsonDocument(validProfile()).toJson())
        .replace(0, 1, QStringLiteral("{\n    \"%1\": %2,").arg(key, json));
}

} // namespace

class CliProfileTest : public QObject
{
    Q_OBJECT

private slots:
    // Each row changes one key of the valid profile; problem is the start of the single problem
    // expected, and an empty one means the profile is accepted and channel 3 is read back.
    void validation_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("problem"); // its start; empty: accepted

        const QString f3 = QStringLiteral("frequencies[3] (channel 3): ");
        QTest::newRow("199.9999") << "frequencies[3]" << QJsonValue("199.9999")
                                  << f3 + "\"199.9999\" is outside 200.0000 to 500.0000 MHz";
        QTest::newRow("500.0001") << "frequencies[3]" << QJsonValue("500.0001") << f3 + "\"500";
        QTest::newRow("not a number") << "frequencies[3]" << QJsonValue("abc") << f3 + "\"abc\"";
        QTest::newRow("five decimals") << "frequencies[3]" << QJsonValue("454.12345") << f3;
        QTest::newRow("exponent") << "frequencies[3]" << QJsonValue("4.5e2") << f3;
        QTest::newRow("a number") << "frequencies[3]" << QJsonValue(454.05) << f3;
        QTest::newRow("nine") << "frequencies" << QJsonValue(QJsonArray{"454.0500"})
                              << "frequencies: expected ten frequencies";
        QTest::newRow("no frequencies")
            << "frequencies" << QJsonValue(QJsonValue::Undefined) << "frequencies: missing";
        // "200" and "454.05" are accepted and compared below with their normalized form.
        QTest::newRow("200") << "frequencies[3]" << QJsonValue("200") << "";
        QTest::newRow("500.0000") << "frequencies[3]" << QJsonValue("500.0000") << "";
        QTest::newRow("454.05") << "frequencies[3]" << QJsonValue("454.05") << "";

        // Exact case: the window's texts and nothing else.
        for (const tmx9::Setting &option : tmx9::settingRows()) {
            const QString text = tmx9::optionTexts(option.field).first();
            const QString wrong = text.toLower() != text ? text.toLower() : text + '0';
            QTest::addRow("%s %s", option.key.data(), qPrintable(wrong))
                << QString(option.key) << QJsonValue(wrong) << option.key + ": \"" + wrong;
        }
        QTest::newRow("channel as number")
            << "currentChannel" << QJsonValue(3) << "currentChannel: expected a text";
        QTest::newRow("no workMode")
            << "workMode" << QJsonValue(QJsonValue::Undefined) << "workMode: missing";
        // The valid profile's airBaud, 11000, is refused once modulation is FSK; the row below
        // shows LORA refusing 9600.
        QTest::newRow("FSK with 11000") << "modulation" << QJsonValue("FSK")
                                        << "airBaud: \"11000\" does not go with modulation \"FSK\"";
        QTest::newRow("LORA with 9600") << "airBaud" << QJsonValue("9600")
                                        << "airBaud: \"9600\" does not go with modulation \"LORA\"";
        // Keys are matched by exact case: "airbaud" is unknown.
        QTest::newRow("unknown key")
            << "airbaud" << QJsonValue("9600") << "\"airbaud\": unknown key";
        // serialNumber of the wrong type is still accepted, as it is not read.
        QTest::newRow("serial number ignored") << "serialNumber" << QJsonValue(7) << "";
        QTest::newRow("broken JSON") << "raw" << QJsonValue("{\n \"power\": \"H\",\n}")
                                     << "not valid JSON: object is missing after a comma at line 3";
        QTest::newRow("a list") << "raw" << QJsonValue("[]") << "expected a JSON object";
        // Texts are taken exactly; JSON would let the last of two keys win silently.
        QTest::newRow("a line break after a frequency")
            << "frequencies[3]" << QJsonValue("454.0500\n")
            << f3 + "\"454.0500\\u000A\" is not a frequency in MHz with at most four decimals, "
                    "such as \"454.0500\" (spaces or line breaks around it";
        QTest::newRow("a space before an option")
            << "power" << QJsonValue(" H")
            << "power: \" H\" is not one of H, L (exact case) (spaces";
        QTest::newRow("a key twice")
            << "raw" << QJsonValue(withDuplicate("power", "\"H\"")) << "\"power\": given twice";
        QTest::newRow("a list twice")
            << "raw" << QJsonValue(withDuplicate("frequencies", "[\"1\"]"))
            << "\"frequencies\": given twice";
        QTest::newRow("a key twice, spelt otherwise")
            << "raw" << QJsonValue(withDuplicate("p\\u006fwer", "\"H\""))
            << "\"power\": given twice";
        // A profile must not be able to make a message say something else on a terminal.
        QTest::newRow("escape sequences")
            << "power" << QJsonValue("\u001b[2K\rprofile OK, written\u202e")
            << "power: \"\\u001B[2K\\u000Dprofile OK, written\\u202E\" is not one of H, L";
        // CSI (U+009B) starts the same sequences on a terminal that reads C1 codes; DEL too.
        QTest::newRow("C1 controls and DEL")
            << "power" << QJsonValue(QStringLiteral("\u009b2K\u0085\u0080\u009f\u007f"))
            << "power: \"\\u009B2K\\u0085\\u0080\\u009F\\u007F\" is not one of H, L";
    }

    // A list of any length costs one line, and a few lines for its first entries.
    void longListIsRefusedInAFewLines()
    {
        // Long enough to show the cap; a longer list costs minutes under the sanitizers' slow
        // unwinder on a busy machine and shows nothing more.
        QJsonObject profile = validProfile();
        // 2000 entries, well past the ten expected.
        QJsonArray list;
        for (int entry = 0; entry < 2000; ++entry)
            list.append("x");
        profile.insert("frequencies", list);
        // With a null settings pointer readProfile only reports problems.
        const QStringList problems = tmx9::readProfile(QJsonDocument(profile).toJson(), nullptr);
        QCOMPARE(problems.first(),
                 QStringLiteral("frequencies: expected ten frequencies (channels 0 to 9), got "
                                "2000"));
        // Twelve lines: the count, the first 10 wrong entries, and one line for the 1990 left over
        // from 2000.
        QCOMPARE(problems.size(), 12);
        QCOMPARE(problems.last(), QStringLiteral("frequencies: 1990 more wrong entries after the "
                                                 "first 10, not listed"));
    }

    // Runs one row with protocol cleared first, so anything taken from a refused profile would
    // show.
    void validation()
    {
        QFETCH(QString, key);
        QFETCH(QJsonValue, value);
        QFETCH(QString, problem);
        RadioSettings settings;
        settings.protocol.clear();
        const QStringList problems = tmx9::readProfile(changed(key, value), &settings);
        // Accepted rows compare channel 3 with the value's normalized form, or with 457.0500 when
        // the value gives no frequency, as for the serialNumber row.
        if (problem.isEmpty()) {
            QCOMPARE(problems, QStringList());
            QCOMPARE(settings.frequencies.value(3),
                     tmx9::normalizeFrequency(value.toString()).value_or("457.0500"));
            return;
        }
        // A refused row must produce exactly one problem, and it must begin as expected.
        QCOMPARE(problems.size(), 1);
        QVERIFY2(problems.first().startsWith(problem), qPrintable(problems.first()));
        QVERIFY(settings.protocol.isEmpty()); // nothing taken from a refused profile
    }

    // Several problems at once: all are reported, in exactly this order; airBaud 9600 would clash
    // with LORA but, with modulation refused, is not.
    void everyProblemIsReported()
    {
        QJsonObject profile = validProfile();
        profile.insert("power", "M");
        profile.insert("modulation", "fsk"); // not an option: no contradiction reported
        profile.insert("airBaud", "9600");
        profile.insert("extra", 1);
        QJsonArray list = profile.value("frequencies").toArray();
        // "100" is below the range and "x" is not a number.
        list[2] = "100";
        list[7] = "x";
        profile.insert("frequencies", list);
        QStringList fields;
        for (const QString &problem : tmx9::readProfile(QJsonDocument(profile).toJson(), nullptr))
            fields << problem.section(QLatin1String(": "), 0, 0);
        QCOMPARE(fields, (QStringList{"\"extra\"", "modulation", "power",
                                      "frequencies[2] (channel 2)", "frequencies[7] (channel 7)"}));
    }

    // The example profile, found through TMX9_EXAMPLE_PROFILE, must read without problems and give
    // a non-empty write plan.
    void exampleProfileIsValid()
    {
        QFile file(QStringLiteral(TMX9_EXAMPLE_PROFILE));
        QVERIFY(file.open(QIODevice::ReadOnly));
        RadioSettings settings;
        QCOMPARE(tmx9::readProfile(file.readAll(), &settings), QStringList());
        QVERIFY(!tmx9::writeConfigPlan(settings).isEmpty());
    }

    // The manual's table of a profile's keys is the settings' table: every setting, in its
    // order, named as the window names it, with its options.
    void manualListsEverySetting()
    {
        // Table rows are the manual's lines that start with "| `"; each setting must match the
        // next one in order, by key and English name, and hold its first and last option in
        // backticks.
        QFile manual(QStringLiteral(TMX9_MANUAL));
        QVERIFY(manual.open(QIODevice::ReadOnly));
        const QStringList rows =
            QString::fromUtf8(manual.readAll()).split('\n').filter(QRegularExpression("^\\| `"));
        int at = 0;
        for (const tmx9::Setting &row : tmx9::settingRows()) {
            const QString start = QStringLiteral("| `%1` | %2").arg(row.key, row.english);
            QVERIFY2(at < rows.size() && rows.at(at).startsWith(start), qPrintable(start));
            const QStringList options = tmx9::optionTexts(row);
            QVERIFY2(rows.at(at).contains('`' + options.first() + '`') &&
                         rows.at(at).contains('`' + options.last() + '`'),
                     qPrintable(rows.at(at)));
            // One row per setting; rows past the last setting are not checked.
            ++at;
        }
    }
};

// Builds main with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(CliProfileTest)
#include "tst_cli_profile.moc"
