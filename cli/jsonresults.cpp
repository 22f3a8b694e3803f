/*
 * Builds the --json document for a run over radios. add() appends one object per reported radio,
 * holding its port, status number, status word and message, and returns that object so the command
 * can extend it with addWriteFacts or addReadFacts. print() wraps every object together with the
 * command name and writes the whole document once. Differences go out as key, profile and radio
 * entries, and a null text becomes JSON null.
 */
#include "jsonresults.h"

#include "exitstatus.h"
#include "profile.h"

#include <QJsonDocument>

namespace tmx9ctl {

namespace {

// A null text is a code that is none of the options: null, as profiles write it.
QJsonValue text(const QString &value)
{
    // Only a null QString becomes null; an empty but non-null one stays "".
    return value.isNull() ? QJsonValue() : QJsonValue(value);
}

} // namespace

QJsonObject &JsonResults::add(const QString &port, const Outcome &outcome)
{
    radios_.append(QJsonObject{{QStringLiteral("port"), port},
                               {QStringLiteral("status"), outcome.status},
                               {QStringLiteral("statusWord"), statusWord(outcome.status)},
                               {QStringLiteral("message"), outcome.message}});
    // The returned reference points into radios_, so it lasts only until the next append; callers
    // fill it at once.
    return radios_.last();
}

void JsonResults::print(QTextStream &out) const
{
    QJsonArray radios;
    for (const QJsonObject &radio : radios_)
        radios.append(radio);
    out << QJsonDocument(QJsonObject{{QStringLiteral("command"), command_},
                                     {QStringLiteral("radios"), radios}})
               .toJson();
    out.flush();
}

void addWriteFacts(QJsonObject &radio, const PortResult &result)
{
    // An empty backup path becomes a null string, so it prints as null rather than "".
    radio.insert(QStringLiteral("backupFile"),
                 text(result.backupFile.isEmpty() ? QString() : result.backupFile));
    radio.insert(QStringLiteral("acknowledged"), result.acknowledged);
    radio.insert(QStringLiteral("verified"), result.verified);
    // A baud of 0 prints as null.
    radio.insert(QStringLiteral("baud"), result.baud ? QJsonValue(result.baud) : QJsonValue());
    radio.insert(QStringLiteral("interrupted"), result.interrupted);
    radio.insert(QStringLiteral("differences"), differencesJson(result.differences));
    radio.insert(QStringLiteral("unchecked"), QJsonArray::fromStringList(result.unchecked));
}

void addReadFacts(QJsonObject &radio, const PortResult &result, bool check,
                  const tmx9::Comparison &comparison)
{
    radio.insert(QStringLiteral("baud"), result.baud ? QJsonValue(result.baud) : QJsonValue());
    // The configuration goes through the profile's JSON text, so it has the same shape as a
    // profile file; with no configuration it is null.
    radio.insert(
        QStringLiteral("configuration"),
        result.configuration
            ? QJsonValue(QJsonDocument::fromJson(tmx9::profileJson(*result.configuration)).object())
            : QJsonValue());
    // A plain read leaves out differences and unchecked instead of printing them empty.
    if (!check)
        return;
    radio.insert(QStringLiteral("differences"), differencesJson(comparison.fields));
    radio.insert(QStringLiteral("unchecked"), QJsonArray::fromStringList(comparison.unchecked));
}

QJsonArray differencesJson(const QVector<tmx9::FieldDifference> &differences)
{
    QJsonArray array;
    for (const tmx9::FieldDifference &difference : differences)
        array.append(QJsonObject{{QStringLiteral("key"), difference.key},
                                 {QStringLiteral("profile"), text(difference.expected)},
                                 {QStringLiteral("radio"), text(difference.reported)}});
    return array;
}

} // namespace tmx9ctl
