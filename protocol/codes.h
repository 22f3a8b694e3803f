#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>

#include "settings.h"

// Option texts of the window <-> register bytes, by the settings' rows. Texts are compared
// exactly (case-sensitive).
namespace tmx9 {

// The item texts of the combo for `field`.
QStringList optionTexts(Field field);

// Bytes the writer emits for `text`, the row's fixed trailing bytes included. Empty when the text
// is not an option of the field, and for the settings only text commands change.
QByteArray encode(Field field, const QString &text);

// The code the field's register holds for `text`: the first byte encode() gives, and for the
// settings text commands change, the code their register holds.
std::optional<unsigned char> registerCode(Field field, const QString &text);

// Option text for a register byte as the reader shows it; nullopt ("unknown") leaves the widget
// unchanged.
std::optional<QString> decode(Field field, unsigned char byte);

// Frequency text as the user typed it -> the four-decimal text the writer sends, or nullopt when
// it is not a number from 200 to 500 inclusive (C locale, surrounding white space ignored).
std::optional<QString> normalizeFrequency(const QString &text);

// What is wrong with a frequency as a file gives it, which must be digits with at most four
// decimals and nothing around them, from 200 to 500: "is not a frequency in MHz with at most four
// decimals, such as \"454.0500\"" or "is outside 200.0000 to 500.0000 MHz", to follow the quoted
// text in a message. Empty when normalizeFrequency() may take it.
QString frequencyTextProblem(const QString &text);

// "454.0500" -> "4540500" (the four-decimal text without its point).
QByteArray frequencyToRecord(const QString &fourDecimalText);

// Seven record bytes -> display text with four decimals, or nullopt when the record does not
// parse as a finite number (Latin-1 up to the first zero byte, QString::toDouble).
std::optional<QString> recordToFrequency(const QByteArray &record);

} // namespace tmx9
