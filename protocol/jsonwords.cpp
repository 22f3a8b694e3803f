/*
 * Helpers for messages about JSON: jsonKindName names a value's type, and duplicateJsonKeys scans
 * the raw bytes with a stack of nesting levels, since a parsed object keeps only one value per
 * key.
 */
#include "jsonwords.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSet>
#include <QVector>

namespace tmx9 {

QString jsonKindName(const QJsonValue &value)
{
    switch (value.type()) {
    case QJsonValue::Bool:
        return QStringLiteral("true or false");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a text");
    case QJsonValue::Array:
        return QStringLiteral("a list");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("null");
}

QStringList duplicateJsonKeys(const QByteArray &json)
{
    struct Level
    {
        bool object;
        QSet<QString> keys;
    };
    QVector<Level> levels;
    QStringList found;
    // True only where the next string is a key: just after '{', or after a comma inside an object.
    bool keyNext = false;
    for (int i = 0; i < json.size(); ++i) {
        switch (json.at(i)) {
        case '{':
            levels.append(Level{true, {}});
            keyNext = true;
            break;
        case '[':
            levels.append(Level{false, {}});
            keyNext = false;
            break;
        case '}':
        case ']':
            levels.removeLast();
            keyNext = false;
            break;
        case ',':
            keyNext = !levels.isEmpty() && levels.last().object;
            break;
        case '"': {
            int end = i + 1;
            // A backslash skips the character it escapes, so \" does not end the string.
            while (end < json.size() && json.at(end) != '"')
                end += json.at(end) == '\\' ? 2 : 1;
            if (keyNext) {
                const QByteArray literal = '[' + json.mid(i, end - i + 1) + ']';
                const QString key = QJsonDocument::fromJson(literal).array().at(0).toString();
                // Sets are per object, so one key in sibling or nested objects is no repeat.
                if (levels.last().keys.contains(key) && !found.contains(key))
                    found << key;
                levels.last().keys.insert(key);
                keyNext = false;
            }
            // Skipping to the closing quote keeps braces and commas inside strings from counting
            // as structure.
            i = end;
            break;
        }
        default:
            break;
        }
    }
    return found;
}

} // namespace tmx9
