#pragma once

#include "profile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>
#include <optional>

namespace tmx9 {

// Decodes the two answers to a read request (lines without CR LF). nullopt, with `problem` set,
// when they hold no configuration: a parameter response too short for its length byte, or a
// channel table with fewer than ten usable records. Codes outside the options give null texts.
std::optional<Configuration> decodeConfiguration(const QByteArray &parameterLine,
                                                 const QByteArray &tableLine, QString *problem);

// Profile keys whose value the radio reported as a code that is none of the options. A setting
// newer than the radio is never reported, and is not listed.
QStringList undecodedFields(const Configuration &configuration);

// Profile keys of the frequencies the radio reports outside what a profile may hold (200.0000 to
// 500.0000 MHz): "frequencies[3] (channel 3)".
QStringList frequenciesOutOfRange(const Configuration &configuration);

// Why a configuration read from a radio could not be written back, so would be no backup: a
// parameter block shorter than an older radio's, codes that are none of the options, frequencies
// outside what a profile may hold (stray bytes on the line decode as garbage at fixed places).
// Empty when it could.
QStringList unrestorable(const Configuration &configuration);

// One field that differs, for a program to read: the profile's key ("frequencies[3]" for a
// channel), the text expected and the text the radio reports (null: a code none of the options).
struct FieldDifference
{
    QString key;
    QString expected;
    QString reported;
};

struct Comparison
{
    QStringList differences; // "key: wrote \"X\", radio reports \"Y\"" (`expectedAs` "wrote")
    QVector<FieldDifference> fields; // the same differences, field by field
    QStringList unchecked;           // keys an older radio cannot report
};

// Field by field, what was written (or what a profile holds) against what the radio reports.
// An older radio reports no setting newer than itself, and of some only the codes it knows: what
// it cannot report is not compared but listed as unchecked.
Comparison compareConfiguration(const RadioSettings &expected, const Configuration &readBack,
                                const QString &expectedAs = QStringLiteral("wrote"));

// "; not checked, an older radio does not report them: " and the keys, or nothing.
QString uncheckedNote(const Comparison &comparison);

} // namespace tmx9
