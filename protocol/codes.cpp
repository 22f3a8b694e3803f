/*
 * Maps a field's option texts to register bytes and back through its settings row, and moves
 * frequencies between typed text, file text and the seven-byte record. encode() matches the text
 * exactly against the row's codes, falls back to codeForOtherTexts for the other listed options,
 * and appends the row's fixed trailing bytes. registerCode() reuses encode() for rows frames write
 * and reads the code table directly for the rest. decode() is the reverse, with otherCode for
 * bytes no code names.
 */
#include "codes.h"

#include <QRegularExpression>
#include <cmath>
#include <cstddef>
#include <utility>

namespace tmx9 {

namespace {

// Linear scan, case-sensitive; the first code whose text matches wins.
std::optional<unsigned char> codeOf(const Setting &row, const QString &text)
{
    for (const Code &code : row.codes) {
        if (text == QLatin1String(code.text))
            return code.byte;
    }
    return std::nullopt;
}

} // namespace

QStringList optionTexts(Field field)
{
    return optionTexts(settingRow(field));
}

QByteArray encode(Field field, const QString &text)
{
    const Setting &row = settingRow(field);
    if (!row.written)
        return {};
    std::optional<unsigned char> code = codeOf(row, text);
    // A listed option with no code of its own takes codeForOtherTexts when that is not negative; a
    // text outside the options stays without a code, so the result is empty.
    if (!code && row.codeForOtherTexts >= 0 && optionTexts(row).contains(text))
        code = static_cast<unsigned char>(row.codeForOtherTexts);
    return code ? QByteArray(1, static_cast<char>(*code)) + row.after : QByteArray();
}

std::optional<unsigned char> registerCode(Field field, const QString &text)
{
    const Setting &row = settingRow(field);
    // For such rows encode() always gives nothing, so the code table is read directly.
    if (!row.written)
        return codeOf(row, text);
    const QByteArray bytes = encode(field, text);
    if (bytes.isEmpty())
        return std::nullopt;
    return static_cast<unsigned char>(bytes.at(0));
}

std::optional<QString> decode(Field field, unsigned char byte)
{
    const Setting &row = settingRow(field);
    for (const Code &code : row.codes) {
        if (code.byte == byte)
            return QString::fromUtf8(code.text);
    }
    // Any byte no code names decodes to otherCode when the row has one, rather than to unknown.
    if (row.otherCode)
        return QString::fromUtf8(row.otherCode);
    return std::nullopt;
}

std::optional<QString> normalizeFrequency(const QString &text)
{
    bool ok = false;
    const double value = text.toDouble(&ok);
    // Written this way round so that NaN fails the test.
    if (!ok || !(value >= 200.0 && value <= 500.0))
        return std::nullopt;
    // "454.05" gives "454.0500".
    return QString::number(value, 'f', 4);
}

QString frequencyTextProblem(const QString &text)
{
    // No exponent, sign or white space: what a file holds is taken exactly.
    static const QRegularExpression plain(QStringLiteral("\\A[0-9]+(\\.[0-9]{1,4})?\\z"));
    // Shape is checked before range: "1e2" fails here, "600" fails below.
    if (!plain.match(text).hasMatch())
        return QStringLiteral("is not a frequency in MHz with at most four decimals, such as "
                              "\"454.0500\"");
    if (!normalizeFrequency(text))
        return QStringLiteral("is outside 200.0000 to 500.0000 MHz");
    return QString();
}

QByteArray frequencyToRecord(const QString &fourDecimalText)
{
    QString digits = fourDecimalText;
    // Precondition: exactly four decimals, or the scale is wrong ("454.05" would give "45405").
    digits.remove(QLatin1Char('.'));
    return digits.toLatin1();
}

std::optional<QString> recordToFrequency(const QByteArray &record)
{
    const int end = record.indexOf('\0');
    const QString text = QString::fromLatin1(end < 0 ? record : record.left(end));
    bool ok = false;
    const double value = text.toDouble(&ok);
    // "inf" and "nan" parse, but they are no frequency and the writer would reject them.
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    // "4540500" becomes 4540500 / 10000, shown as "454.0500".
    return QString::number(value / 10000.0, 'f', 4);
}

} // namespace tmx9
