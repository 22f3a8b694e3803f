/*
 * Writes and checks radio profiles as JSON. profileJson emits the text by hand so that keys keep
 * the window's order and null texts stay null. readProfile parses once, then gathers every problem
 * it finds (duplicate and unknown keys, each option against its texts, each frequency, and
 * ruleProblem across the whole) and copies into the caller's settings only when there are none.
 */
#include "profile.h"

#include "jsonwords.h"
#include "printable.h"
#include "registers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

namespace tmx9 {

namespace {

// Per-entry problems listed at most: a list of millions must not print millions of lines.
constexpr int kMaxListedEntries = 10;

// What a text that differs from an option or a frequency only by white space is told.
QString whiteSpaceNote(const QString &text)
{
    // Only a text that trimming changes gets the note: " LORA" does, and "lora" does not.
    return text.trimmed() != text ? QStringLiteral(" (spaces or line breaks around it: texts are "
                                                   "taken exactly)")
                                  : QString();
}

// A JSON string literal, escaped as JSON requires; null for a null text.
QByteArray jsonText(const QString &text)
{
    // A null text, which stands for a code that is none of the options, becomes null; an empty
    // text still becomes "".
    if (text.isNull())
        return "null";
    // QJsonDocument escapes the text inside a one-element array, and the brackets are cut off:
    // ["a\"b"] gives "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

// Line and column of a byte offset, for a parse error a person can find.
QString position(const QByteArray &json, int offset)
{
    const QByteArray before = json.left(offset);
    const int line = before.count('\n') + 1;
    const int column = offset - (before.lastIndexOf('\n') + 1) + 1;
    return QStringLiteral("line %1, column %2").arg(line).arg(column);
}

bool checkOption(const QJsonObject &object, const Setting &option, RadioSettings *settings,
                 QStringList *problems)
{
    const QStringList texts = optionTexts(option.field);
    const QString choices = texts.join(QStringLiteral(", "));
    const QJsonValue value = object.value(option.key);
    // A key given as null is not undefined, so it falls to the next check and is told "got null".
    if (value.isUndefined()) {
        *problems << QStringLiteral("%1: missing; one of %2").arg(option.key, choices);
        return false;
    }
    if (!value.isString()) {
        *problems << QStringLiteral("%1: expected a text, one of %2; got %3")
                         .arg(option.key, choices, jsonKindName(value));
        return false;
    }
    const QString text = value.toString();
    // Case counts: "lora" is refused where "LORA" is an option.
    if (!texts.contains(text, Qt::CaseSensitive)) {
        *problems << QStringLiteral("%1: %2 is not one of %3 (exact case)%4")
                         .arg(option.key, quoted(text), choices, whiteSpaceNote(text));
        return false;
    }
    // Only a valid text is stored; on failure the member keeps the null that readProfile set.
    settings->*option.member = text;
    return true;
}

void checkFrequencies(const QJsonObject &object, RadioSettings *settings, QStringList *problems)
{
    const QLatin1String key(kFrequenciesKey);
    const QJsonValue value = object.value(key);
    if (!value.isArray()) {
        *problems << QStringLiteral("%1: %2; expected a list of ten texts such as \"454.0500\", "
                                    "channels 0 to 9")
                         .arg(key, value.isUndefined()
                                       ? QStringLiteral("missing")
                                       : QStringLiteral("got ") + jsonKindName(value));
        // The result's frequencies stay empty.
        return;
    }
    const QJsonArray list = value.toArray();
    // A wrong count is reported, but every entry that is present is still checked as well.
    if (list.size() != kChannelCount)
        *problems << QStringLiteral("%1: expected ten frequencies (channels 0 to 9), got %2")
                         .arg(key)
                         .arg(list.size());

    // Plain decimal notation, at most four decimals: what the window lets a person type, and
    // nothing around it (\\z: "$" would let a final line break through).
    QStringList frequencies;
    int unlisted = 0;
    for (int channel = 0; channel < list.size(); ++channel) {
        const QJsonValue entry = list.at(channel);
        const QString name = frequencyName(channel);
        const int before = problems->size();
        const auto listed = [&] {
            // From the eleventh entry on, the message just added is taken back and only counted:
            // with wrong entries at indexes 12 to 24, thirteen go unlisted.
            if (problems->size() - before > 0 && channel >= kMaxListedEntries) {
                problems->removeLast();
                ++unlisted;
            }
        };
        if (!entry.isString()) {
            *problems << QStringLiteral("%1: expected a text such as \"454.0500\", got %2")
                             .arg(name, jsonKindName(entry));
            listed();
            continue;
        }
        const QString text = entry.toString();
        const QString problem = frequencyTextProblem(text);
        if (!problem.isEmpty()) {
            *problems << QStringLiteral("%1: %2 %3%4")
                             .arg(name, quoted(text), problem, whiteSpaceNote(text));
            listed();
            continue;
        }
        // Only entries that pass are stored, so a wrong one shortens the list; the list reaches
        // settings only when no problem was found.
        frequencies << normalizeFrequency(text).value_or(QString());
    }
    if (unlisted > 0)
        *problems << QStringLiteral("%1: %2 more wrong entries after the first %3, not listed")
                         .arg(key)
                         .arg(unlisted)
                         .arg(kMaxListedEntries);
    settings->frequencies = frequencies;
}

} // namespace

QString frequencyName(int channel)
{
    // Both %2 markers take the one channel number.
    return QStringLiteral("%1[%2] (channel %2)").arg(QLatin1String(kFrequenciesKey)).arg(channel);
}

QByteArray profileJson(const Configuration &configuration)
{
    const RadioSettings &settings = configuration.settings;
    QByteArray json = "{\n";
    // Every option line ends in a comma, which is valid because the frequency list always follows.
    for (const Setting &option : settingRows())
        json += "    \"" + QByteArray(option.key.data(), option.key.size()) +
                "\": " + jsonText(settings.*option.member) + ",\n";
    json += QByteArray("    \"") + kFrequenciesKey + "\": [\n";
    for (int channel = 0; channel < settings.frequencies.size(); ++channel) {
        json += "        " + jsonText(settings.frequencies.at(channel));
        // A comma goes after every frequency but the last; an empty list gives an empty pair of
        // brackets.
        json += channel + 1 < settings.frequencies.size() ? ",\n" : "\n";
    }
    json += "    ],\n";
    json += QByteArray("    \"") + kSerialNumberKey +
            "\": " + jsonText(configuration.serialNumber) + ",\n";
    json += QByteArray("    \"") + kFirmwareVersionKey +
            "\": " + jsonText(configuration.firmwareVersion) + "\n";
    json += "}\n";
    return json;
}

QStringList readProfile(const QByteArray &json, RadioSettings *settings)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    // A parse error is the only message: no other check runs on a document that did not parse.
    if (error.error != QJsonParseError::NoError)
        return {QStringLiteral("not valid JSON: %1 at %2")
                    .arg(error.errorString(), position(json, error.offset))};
    if (!document.isObject())
        return {QStringLiteral("expected a JSON object { ... } holding the settings")};

    const QJsonObject object = document.object();
    QStringList problems;
    for (const QString &key : duplicateJsonKeys(json))
        problems << QStringLiteral("%1: given twice; a key may stand once").arg(quoted(key));
    QStringList known;
    for (const Setting &option : settingRows())
        known << option.key;
    known << QLatin1String(kFrequenciesKey) << QLatin1String(kSerialNumberKey)
          << QLatin1String(kFirmwareVersionKey);

    for (const QString &key : object.keys()) {
        if (!known.contains(key))
            problems << QStringLiteral("%1: unknown key; the keys are %2")
                            .arg(quoted(key), known.join(QStringLiteral(", ")));
    }

    // Null until the profile gives an option: the rule joins only options given.
    RadioSettings result;
    for (const Setting &option : settingRows()) {
        // Each option starts null, so one that the profile leaves out stays null for ruleProblem.
        result.*option.member = QString();
        checkOption(object, option, &result, &problems);
    }
    checkFrequencies(object, &result, &problems);
    const QString rule = ruleProblem(result);
    if (!rule.isEmpty())
        problems << rule;

    // A null settings pointer only checks the profile.
    if (problems.isEmpty() && settings)
        *settings = result;
    return problems;
}

} // namespace tmx9
