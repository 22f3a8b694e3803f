// The read path, shared by read, check, detect and the backup before a write.
#include "portjobs.h"

#include "messages.h"
#include "radiolink.h"
#include "receiver.h"
#include "registers.h"
#include "trace.h"

namespace tmx9ctl {

namespace {

// The fixed search rates as a vector for RadioLink::search, in the same order that searchRatesText
// prints them.
QVector<int> searchRates()
{
    return QVector<int>(std::begin(tmx9::kSearchRates), std::end(tmx9::kSearchRates));
}

// Why two answers that came back hold no configuration.
Outcome unreadable(const RadioLink::ReadAnswer &answer, int timeoutMs, int baud)
{
    // Nothing arrived at all, so the radio or its rate is in doubt: NoAnswer. Otherwise bytes came
    // back but at least one response is missing: Undecodable.
    if (!answer.anything)
        return {NoAnswer, QStringLiteral("no answer within %1 ms: check that the radio is on and "
                                         "connected to this port, and that it talks at %2 baud "
                                         "(--baud)")
                              .arg(timeoutMs)
                              .arg(baud)};
    // Only reached when a response is missing, so the last branch means the parameter response
    // came and the channel table did not.
    const QString missing =
        !answer.parameters && !answer.channelTable
            ? QStringLiteral("neither the parameter response nor the channel table response")
        : !answer.parameters ? QStringLiteral("no parameter response")
                             : QStringLiteral("no channel table response");
    return {Undecodable, QStringLiteral("the radio answered, but %1 could be recognised within %2 "
                                        "ms: check the baud rate (--baud, now %3) and the cable")
                             .arg(missing)
                             .arg(timeoutMs)
                             .arg(baud)};
}

// A port's result that is only an outcome.
PortResult only(const Outcome &outcome)
{
    PortResult result;
    result.outcome = outcome;
    return result;
}

} // namespace

std::optional<Outcome> connectRadio(const Options &options, RadioLink &link, const QString &port,
                                    std::optional<Found> *found)
{
    QString error;
    // With --baud auto the port opens at the first search rate, where the search begins; otherwise
    // it opens at the rate that was asked for.
    const int first = options.autoBaud ? tmx9::kSearchRates[0] : options.baud;
    if (!link.open(port, first, &error))
        return Outcome{PortUnavailable, openMessage(error)};
    if (options.autoBaud) {
        const auto answer = link.search(searchRates(), tmx9::kSearchWaitMs);
        // Checked before the answer: a failing port also yields no answer, and must be reported as
        // a port fault rather than as a silent radio.
        if (link.isLost())
            return Outcome{PortUnavailable, lostMessage(link)};
        if (!answer)
            return Outcome{NoAnswer, noRadioMessage()};
        // found is filled only by a search and only when the caller passes a pointer; writeOne
        // uses it to skip a second read for its backup.
        if (found)
            *found = Found{answer->parameters, answer->channelTable};
    }
    return std::nullopt;
}

ReadResult readBack(RadioLink &link, int timeoutMs)
{
    // Taken before the read, so every message names the rate the request actually went out at.
    const int baud = link.baud();
    const RadioLink::ReadAnswer answer = link.read(timeoutMs);
    // A lost port outranks whatever partial answer came back.
    if (link.isLost())
        return {{PortUnavailable, lostMessage(link)}, std::nullopt};
    // Decoding needs both responses; without either one, unreadable explains which is missing.
    if (!answer.parameters || !answer.channelTable)
        return {unreadable(answer, timeoutMs, baud), std::nullopt};
    QString problem;
    auto configuration =
        tmx9::decodeConfiguration(*answer.parameters, *answer.channelTable, &problem);
    if (!configuration)
        return {{Undecodable, QStringLiteral("the answer cannot be decoded: %1; check the baud "
                                             "rate (--baud, now %2) and that a TMX9 radio is on "
                                             "this port")
                                  .arg(problem)
                                  .arg(baud)},
                std::nullopt};
    // An empty Outcome goes with the decoded configuration.
    return {{}, configuration};
}

PortResult readOne(const Options &options, Trace &trace, const QString &port, const QString &tag)
{
    trace.note(QStringLiteral("read %1").arg(port), tag);
    RadioLink link(trace, tag);
    if (const auto failure = connectRadio(options, link, port))
        return only(*failure);
    ReadResult result = readBack(link, tmx9::kReadTimeoutMs);
    // read.baud stays 0 (unknown) unless a configuration came back; on success it records the rate
    // the radio answered at.
    link.close();
    PortResult read = only(result.outcome);
    read.configuration = std::move(result.configuration);
    if (read.configuration)
        read.baud = link.baud();
    return read;
}

// The options are unused: detect always searches every rate, whatever --baud says.
PortResult detectOne(const Options &, Trace &trace, const QString &port, const QString &tag)
{
    trace.note(QStringLiteral("detect %1").arg(port), tag);
    RadioLink link(trace, tag);
    QString error;
    if (!link.open(port, tmx9::kSearchRates[0], &error))
        return only({PortUnavailable, openMessage(error)});
    const auto found = link.search(searchRates(), tmx9::kSearchWaitMs);
    // As in connectRadio, a lost port is reported ahead of a missing answer.
    if (link.isLost())
        return only({PortUnavailable, lostMessage(link)});
    link.close();
    if (!found)
        return only({NoAnswer, noRadioMessage()});
    // The serial number and firmware come from the decoded parameters, and the register count from
    // the length the response declares.
    const auto report = tmx9::decodeParameters(found->parameters);
    PortResult detected;
    detected.detected = Detected{found->baud, report->serialNumber, report->firmware,
                                 tmx9::declaredLength(found->parameters)};
    return detected;
}

PortJob readJob(const Options &options, Trace &trace)
{
    // The job holds references, so options and trace must outlive every call of it.
    return [&options, &trace](const QString &port, const QString &tag) {
        return readOne(options, trace, port, tag);
    };
}

PortJob detectJob(const Options &options, Trace &trace)
{
    return [&options, &trace](const QString &port, const QString &tag) {
        return detectOne(options, trace, port, tag);
    };
}

} // namespace tmx9ctl
