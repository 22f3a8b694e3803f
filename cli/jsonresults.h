#pragma once

#include "configuration.h"
#include "portjobs.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QTextStream>

namespace tmx9ctl {

// --json of a run over radios: one document, {"command": ..., "radios": [...]}, one object per
// radio in the order of the ports, with every fact its text lines carry. Made on the command's
// thread, printed once at the end, so that standard output holds nothing but the document.
class JsonResults
{
public:
    explicit JsonResults(const QString &command) : command_(command) {}

    // A radio's object with its port, status (number and word) and message; the caller adds
    // what its command knows.
    QJsonObject &add(const QString &port, const Outcome &outcome);
    void print(QTextStream &out) const;

private:
    QString command_;
    QVector<QJsonObject> radios_;
};

// Every fact of a write or default beside its message.
void addWriteFacts(QJsonObject &radio, const PortResult &result);
// Every fact of a read or check beside its message; `comparison` for check (a radio that was not
// read: empty).
void addReadFacts(QJsonObject &radio, const PortResult &result, bool check,
                  const tmx9::Comparison &comparison = {});
// [{"key": ..., "profile": ..., "radio": ...}]: the profile's (or the write's) text, the radio's.
QJsonArray differencesJson(const QVector<tmx9::FieldDifference> &differences);

} // namespace tmx9ctl
