#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QString>
#include <QStringList>

namespace tmx9 {

// What a JSON value is, in the words a message to a person uses: "a text", "a number", "a list",
// "an object", "true or false", "null".
QString jsonKindName(const QJsonValue &value);

// Keys that stand twice in one object, at any depth (JSON takes the last one silently), each named
// once. `json` is already known to parse.
QStringList duplicateJsonKeys(const QByteArray &json);

} // namespace tmx9
