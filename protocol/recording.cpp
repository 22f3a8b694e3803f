#include "recording.h"

#include "frames.h"
#include "registers.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

namespace tmx9 {

namespace {

constexpr int kBodyOffset = 6;

bool isFromRadio(const PortEntry &line)
{
    return line.entry.direction == Direction::FromRadio;
}

// What Write Config, Write default and tmx9ctl's writes send first: a write frame of the tool.
bool isWriteFrame(const PortEntry &line)
{
    static const QByteArray start = QByteArray(kWriteHeader) + char(kToolMarker);
    return !isFromRadio(line) && line.entry.bytes.contains(start);
}

// A traffic line, its hex in either case. The writer spells it in upper case; a log that passed
// through an editor or another tool may not, and is the same traffic.
std::optional<TraceEntry> trafficLine(const QString &line)
{
    if (auto entry = parseTraceLine(line))
        return entry;
    static const QRegularExpression anyCase(
        QStringLiteral("^(?:->|<-) +[0-9]+\\.[0-9]{3} ms  ((?:[0-9A-Fa-f]{2} )*[0-9A-Fa-f]{2})  "));
    const QRegularExpressionMatch match = anyCase.match(line);
    if (!match.hasMatch())
        return std::nullopt;
    QString upper = line;
    upper.replace(match.capturedStart(1), match.capturedLength(1), match.captured(1).toUpper());
    return parseTraceLine(upper);
}

struct Found
{
    QByteArray bytes;
    int at = -1;   // its line among all
    int sent = -1; // lines the tool had sent on its port before it
};

// What came from the radio on one port between two lines sent to it: the answer to one request.
struct Answer
{
    Found parameters; // the last of each
    Found table;
    QByteArray serialNumber;
    bool otherRadio = false; // parameter responses of two serial numbers

    void add(const Found &found)
    {
        if (const auto body = responseBody(found.bytes, LineKind::Parameters)) {
            // A block too short to hold one says nothing of which radio sent it.
            if (body->size() >= reg::kSerialNumber + reg::kSerialNumberLength) {
                const QByteArray serial = body->mid(reg::kSerialNumber, reg::kSerialNumberLength);
                otherRadio = otherRadio || (!serialNumber.isNull() && serial != serialNumber);
                serialNumber = serial;
            }
            parameters = found;
        } else if (responseBody(found.bytes, LineKind::ChannelTable)) {
            table = found;
        }
    }
    bool whole() const { return parameters.at >= 0 && table.at >= 0 && !otherRadio; }
};

Recording recordingOf(const Found &parameters, const Found &table, bool oneAnswer,
                      const QString &port)
{
    Recording recording;
    recording.parameterResponse = parameters.bytes;
    recording.channelTableResponse = table.bytes;
    recording.oneAnswer = oneAnswer;
    // Only the answer to one request tells the order.
    recording.channelTableFirst = oneAnswer && table.at < parameters.at;
    recording.port = port;
    return recording;
}

QString onPort(const QString &what, const QString &port)
{
    return port.isEmpty() ? what : QStringLiteral("%1 on %2").arg(what, port);
}

} // namespace

QVector<PortEntry> parseTrace(const QByteArray &text)
{
    QVector<PortEntry> entries;
    QString port = QLatin1String(""); // empty, not null: a port that lastRecording can be asked for
    int start = 0;
    while (start < text.size()) {
        int end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        const QString line = QString::fromUtf8(text.constData() + start, end - start).trimmed();
        start = end + 1;
        if (auto entry = trafficLine(line)) {
            const QString tag = entry->tag;
            entries.append({std::move(*entry), tag.isEmpty() ? port : tag});
        } else if (const auto opened = portOfOpenedNote(line)) {
            port = *opened;
        }
    }
    return entries;
}

std::optional<QByteArray> responseBody(const QByteArray &received, LineKind kind)
{
    // One line: the receiver would cut a second CR LF off as a line of its own.
    if (received.size() < 2 || received.indexOf(kCrLf) != received.size() - 2)
        return std::nullopt;
    const QByteArray line = received.chopped(2);
    if (classify(line) != kind)
        return std::nullopt;
    const int length =
        kind == LineKind::ChannelTable ? kTableRecords * kRecordSize : declaredLength(line);
    // Then the checksum, which is kept as it came: a wrong one is part of what happened.
    if (line.size() < kBodyOffset + length + 1)
        return std::nullopt;
    return line.mid(kBodyOffset, length);
}

QStringList recordedPorts(const QVector<PortEntry> &entries)
{
    QStringList ports;
    QSet<QString> seen; // beside the list, which keeps their order
    for (const PortEntry &line : entries) {
        if (isFromRadio(line) && !seen.contains(line.port) &&
            responseBody(line.entry.bytes, LineKind::Parameters)) {
            seen.insert(line.port);
            ports << line.port;
        }
    }
    return ports;
}

std::optional<Recording> lastRecording(const QVector<PortEntry> &entries, const QString &port,
                                       QString *missing)
{
    Found parameters;
    bool otherRadio = false; // in the answer of those parameters
    QString parametersPort;
    QHash<QString, Found> channelTables; // the last one of each port
    QHash<QString, int> sent;            // lines to the radio, by port
    QHash<QString, Answer> answers;      // the one being received, by port
    for (int at = 0; at < entries.size(); ++at) {
        const PortEntry &line = entries.at(at);
        if (!isFromRadio(line)) {
            ++sent[line.port];
            answers.remove(line.port);
            continue;
        }
        const Found found{line.entry.bytes, at, sent.value(line.port)};
        Answer &answer = answers[line.port];
        answer.add(found);
        if (answer.parameters.at == at) {
            if (port.isNull() || line.port == port) {
                parameters = found;
                otherRadio = answer.otherRadio;
                parametersPort = line.port;
            }
        } else if (answer.table.at == at) {
            channelTables[line.port] = found;
        }
    }
    if (parameters.at < 0) {
        *missing = onPort(QStringLiteral("no complete parameter response from the radio"), port);
        return std::nullopt;
    }
    const Found table = channelTables.value(parametersPort);
    return recordingOf(parameters, table,
                       table.at >= 0 && table.sent == parameters.sent && !otherRadio,
                       parametersPort);
}

std::optional<Recording> recordingBeforeWrite(const QVector<PortEntry> &entries,
                                              const QString &port, QString *missing)
{
    struct PortState
    {
        Answer answer; // the one being received
        Answer lastWhole;
        bool written = false;
    };
    QHash<QString, PortState> states;
    for (int at = 0; at < entries.size(); ++at) {
        const PortEntry &line = entries.at(at);
        if (!port.isNull() && line.port != port)
            continue;
        PortState &state = states[line.port];
        if (state.written)
            continue;
        if (isFromRadio(line)) {
            state.answer.add({line.entry.bytes, at, 0});
            continue;
        }
        if (state.answer.whole())
            state.lastWhole = state.answer;
        state.answer = {};
        state.written = isWriteFrame(line);
    }
    const PortState *chosen = nullptr;
    QString chosenPort;
    bool anyWrite = false;
    for (auto it = states.cbegin(); it != states.cend(); ++it) {
        anyWrite = anyWrite || it->written;
        if (it->written && it->lastWhole.whole() &&
            (!chosen || it->lastWhole.parameters.at > chosen->lastWhole.parameters.at)) {
            chosen = &*it;
            chosenPort = it.key();
        }
    }
    if (!chosen) {
        *missing = onPort(anyWrite ? QStringLiteral("no complete read of the radio before its "
                                                    "first write")
                                   : QStringLiteral("no write to the radio"),
                          port);
        return std::nullopt;
    }
    return recordingOf(chosen->lastWhole.parameters, chosen->lastWhole.table, true, chosenPort);
}

} // namespace tmx9
