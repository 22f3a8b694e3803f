/*
 * Checks the tables that turn option texts into the bytes the radio receives and turn those bytes
 * back into texts, the parsing of frequency texts and of seven-byte frequency records, and that
 * both directions agree. Each pair of slots is a Qt data-driven test: the _data slot fills named
 * rows, and the matching slot fetches and checks one row at a time. A refused input shows as an
 * empty byte array from encode and as an empty optional from decode, normalizeFrequency and
 * recordToFrequency. QTEST_APPLESS_MAIN runs the tests without any application object.
 */
#include "codes.h"
#include "registers.h"

#include <QtTest>

using namespace tmx9;

// Both types must be registered before they can be used as QTest columns and as QFETCH targets.
Q_DECLARE_METATYPE(tmx9::Field)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {
// An empty optional, the expected result for every refused text or byte.
const std::optional<QString> unknown;
}

// Found by argument-dependent lookup, so failing rows print both values.
char *toString(const std::optional<QString> &text)
{
    // QTest frees the returned string with delete[], so it is copied with qstrdup. An empty
    // optional prints as <unknown>.
    return qstrdup(text ? qPrintable(*text) : "<unknown>");
}

class CodesTest : public QObject
{
    Q_OBJECT

private slots:
    void encodeTexts_data();
    void encodeTexts();
    void decodeBytes_data();
    void decodeBytes();
    void everyOptionSurvivesTheRadio();
    void normalizeFrequency_data();
    void normalizeFrequency();
    void records_data();
    void records();
};

void CodesTest::encodeTexts_data()
{
    // Expected bytes are lower-case hex, as QByteArray::toHex gives them. An empty expectation
    // means encode refused the text.
    QTest::addColumn<Field>("field");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("hex");

    // Protocol texts encode to five bytes and repeater texts to three; the other fields take one
    // byte.
    QTest::addRow("protocol with fixed tail")
        << Field::Protocol << "TT450S" << QByteArray("3232ffffff");
    QTest::addRow("air 6000") << Field::AirBaud << "6000" << QByteArray("40");
    // 9600 gets the same byte as 11000 below. everyOptionSurvivesTheRadio depends on this when it
    // expects 11000 back.
    QTest::addRow("FSK rate shares 31") << Field::AirBaud << "9600" << QByteArray("31");
    // Texts must match exactly: tx, south, 10, an empty channel and 57600 are all refused.
    QTest::addRow("case matters") << Field::WorkMode << "tx" << QByteArray();
    QTest::addRow("serial 38400") << Field::SerialBaud << "38400" << QByteArray("33");
    QTest::addRow("air 18000") << Field::AirBaud << "18000" << QByteArray("34");
    QTest::addRow("lower-case protocol") << Field::Protocol << "south" << QByteArray();
    QTest::addRow("two-digit channel") << Field::Channel << "10" << QByteArray();
    QTest::addRow("empty channel") << Field::Channel << "" << QByteArray();
    QTest::addRow("no serial code 34") << Field::SerialBaud << "57600" << QByteArray();
    QTest::addRow("modulation is read only") << Field::Modulation << "LORA" << QByteArray();

    // Every code as the literal bytes the radio receives: the window, tmx9ctl and the simulated
    // radio share one table, so a wrong entry agrees with itself everywhere but here.
    const struct
    {
        const char *name;
        Field field;
        const char *text;
        const char *hex;
    } wire[] = {
        {"mode TX", Field::WorkMode, "TX", "30"},
        {"mode RX", Field::WorkMode, "RX", "31"},
        {"MAC", Field::Protocol, "MAC", "3132ffffff"},
        {"Transparent", Field::Protocol, "Transparent", "3332ffffff"},
        {"South", Field::Protocol, "South", "3432ffffff"},
        {"channel 0", Field::Channel, "0", "30"},
        {"channel 9", Field::Channel, "9", "39"},
        {"power H", Field::Power, "H", "ff"},
        {"power L", Field::Power, "L", "00"},
        {"serial 115200", Field::SerialBaud, "115200", "35"},
        {"serial 19200", Field::SerialBaud, "19200", "32"},
        {"serial 9600", Field::SerialBaud, "9600", "31"},
        {"air 11000", Field::AirBaud, "11000", "31"},
        {"air 3500", Field::AirBaud, "3500", "23"},
        {"FSK 19200 shares 31", Field::AirBaud, "19200", "31"},
        {"repeater off", Field::Repeater, "disable", "000101"},
        {"repeater on", Field::Repeater, "enable", "010101"},
    };
    // Passing the name through %s keeps it literal, even if it holds a percent sign.
    for (const auto &code : wire)
        QTest::addRow("%s", code.name) << code.field << code.text << QByteArray(code.hex);
}

void CodesTest::encodeTexts()
{
    QFETCH(Field, field);
    QFETCH(QString, text);
    QFETCH(QByteArray, hex);
    // The comparison is done in hex so that a failing row prints readable bytes.
    QCOMPARE(encode(field, text).toHex(), hex);
}

void CodesTest::decodeBytes_data()
{
    QTest::addColumn<Field>("field");
    // The byte column is an int, and decodeBytes narrows it to unsigned char, so values up to 0xFF
    // fit.
    QTest::addColumn<int>("byte");
    QTest::addColumn<std::optional<QString>>("text");

    QTest::addRow("work mode 31") << Field::WorkMode << 0x31 << std::optional<QString>("RX");
    QTest::addRow("work mode 32") << Field::WorkMode << 0x32 << unknown;
    // Power decodes 0x80 as H, while encode writes H as 0xFF, so the two tables are not simple
    // inverses of each other.
    QTest::addRow("power 80 is H") << Field::Power << 0x80 << std::optional<QString>("H");
    QTest::addRow("power 00 is L") << Field::Power << 0x00 << std::optional<QString>("L");
    QTest::addRow("repeater 02") << Field::Repeater << 0x02 << unknown;
    QTest::addRow("serial 34") << Field::SerialBaud << 0x34 << unknown;
    QTest::addRow("air 40") << Field::AirBaud << 0x40 << std::optional<QString>("6000");
    // The FSK air rates have their own field, with codes 0x30 and 0x31, kept apart from AirBaud.
    QTest::addRow("FSK air 30") << Field::FskAirBaud << 0x30 << std::optional<QString>("9600");
    QTest::addRow("FSK air 31") << Field::FskAirBaud << 0x31 << std::optional<QString>("19200");
    QTest::addRow("FSK air 32") << Field::FskAirBaud << 0x32 << unknown;
    QTest::addRow("modulation 31") << Field::Modulation << 0x31 << std::optional<QString>("FSK");
    QTest::addRow("modulation 30") << Field::Modulation << 0x30 << std::optional<QString>("LORA");
    QTest::addRow("modulation 32") << Field::Modulation << 0x32 << unknown;
    QTest::addRow("channel 3A") << Field::Channel << 0x3A << unknown;
}

void CodesTest::decodeBytes()
{
    QFETCH(Field, field);
    QFETCH(int, byte);
    QFETCH(std::optional<QString>, text);
    QCOMPARE(decode(field, static_cast<unsigned char>(byte)), text);
}

// Whatever the window writes, a read shows again: the two tables must agree.
void CodesTest::everyOptionSurvivesTheRadio()
{
    // Modulation and FskAirBaud are left out of this loop: modulation has no encoding, and the FSK
    // rates are written through AirBaud texts.
    for (Field field : {Field::WorkMode, Field::Protocol, Field::Channel, Field::Power,
                        Field::SerialBaud, Field::AirBaud, Field::Repeater}) {
        for (const QString &text : optionTexts(field)) {
            // decode takes a single byte, so for the multi-byte protocol and repeater codes only
            // the first byte is checked.
            const QByteArray bytes = encode(field, text);
            QVERIFY2(!bytes.isEmpty(), qPrintable(text));
            // The FSK rates go out by text command; register 16 then reads as 11000.
            const bool fskRate = field == Field::AirBaud && (text == "9600" || text == "19200");
            QCOMPARE(decode(field, static_cast<unsigned char>(bytes.at(0))),
                     std::optional<QString>(fskRate ? "11000" : text));
        }
    }
    // A radio set to any of its serial rates is found again: a search tries each of them.
    for (const QString &text : optionTexts(Field::SerialBaud))
        QVERIFY2(std::count(kSearchRates.begin(), kSearchRates.end(), text.toInt()) == 1,
                 qPrintable(text));
}

void CodesTest::normalizeFrequency_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("normalized");

    // The output has four decimals: 454.05 is padded, and 454.123456 rounds to 454.1235.
    QTest::addRow("padded") << "454.05" << std::optional<QString>("454.0500");
    QTest::addRow("rounded") << "454.123456" << std::optional<QString>("454.1235");
    // 200 and 500 themselves are accepted, while 199.9999 and 500.0001 are not.
    QTest::addRow("lower bound") << "200" << std::optional<QString>("200.0000");
    QTest::addRow("upper bound") << "500" << std::optional<QString>("500.0000");
    // Surrounding spaces are dropped, while nan, inf and a decimal comma are refused.
    QTest::addRow("white space") << " 454.05 " << std::optional<QString>("454.0500");
    QTest::addRow("below") << "199.9999" << unknown;
    QTest::addRow("above") << "500.0001" << unknown;
    QTest::addRow("empty") << "" << unknown;
    QTest::addRow("nan") << "nan" << unknown;
    QTest::addRow("inf") << "inf" << unknown;
    QTest::addRow("decimal comma") << "454,05" << unknown;
}

void CodesTest::normalizeFrequency()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, normalized);
    QCOMPARE(tmx9::normalizeFrequency(text), normalized);
}

void CodesTest::records_data()
{
    // A record is seven digit bytes with no point, and the last four digits are decimals, so
    // 4540500 reads as 454.0500.
    QTest::addColumn<QByteArray>("record");
    QTest::addColumn<std::optional<QString>>("frequency");

    QTest::addRow("454.0500") << QByteArray("4540500") << std::optional<QString>("454.0500");
    QTest::addRow("500.0000") << QByteArray("5000000") << std::optional<QString>("500.0000");
    // Digits stop at the first zero byte, so 454 becomes 454 ten-thousandths, 0.0454. The explicit
    // length 7 keeps the zero bytes, where the const char * constructor would stop at the first
    // one.
    QTest::addRow("ends at zero byte")
        << QByteArray("454\0\0\0\0", 7) << std::optional<QString>("0.0454");
    QTest::addRow("not a number") << QByteArray("45x0500") << unknown;
    // The text is split into two literals so that \0 stays one zero byte; written together, the
    // octal escape would take in the digits that follow it.
    QTest::addRow("inf before zero byte") << QByteArray("inf\0"
                                                        "234",
                                                        7)
                                          << unknown;
}

void CodesTest::records()
{
    QFETCH(QByteArray, record);
    QFETCH(std::optional<QString>, frequency);
    QCOMPARE(recordToFrequency(record), frequency);
    // The reverse direction is checked only on full seven-byte records without a zero byte. For
    // those, writing the frequency must give the record back.
    if (frequency && record.size() == 7 && !record.contains('\0'))
        QCOMPARE(frequencyToRecord(*frequency), record);
}

QTEST_APPLESS_MAIN(CodesTest)
#include "tst_codes.moc"
