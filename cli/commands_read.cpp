// The commands that only read: ports, read, check and detect.
#include "commands.h"

#include "cappedfile.h"
#include "fleet.h"
#include "jsonresults.h"
#include "messages.h"
#include "paths.h"
#include "portlist.h"
#include "profile.h"
#include "recording.h"
#include "savedfile.h"
#include "trace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPort>

namespace tmx9ctl {

namespace {

// Builds the text table for read. Each label is left-justified to 16 characters (the negative
// field width in arg). A setting whose text is null is shown as an undecodable code. A setting
// that needs more registers than this radio's generation has is followed by the generation's lacks
// note. Channels are numbered from 0.
QString table(const QString &port, const tmx9::Configuration &configuration)
{
    const tmx9::RadioSettings &s = configuration.settings;
    const tmx9::Generation &generation = configuration.generation();
    QVector<std::pair<QString, QString>> rows = {
        {QStringLiteral("Port"), tmx9::printable(port)},
        {QStringLiteral("Serial number"), tmx9::printable(configuration.serialNumber)},
        {QStringLiteral("Firmware version"), tmx9::printable(configuration.firmwareVersion)},
    };
    for (const tmx9::Setting &setting : tmx9::settingRows()) {
        const QString &text = s.*setting.member;
        QString shown =
            text.isNull() ? QStringLiteral("? (a code that is none of the options)") : text;
        if (generation.registers < setting.sinceRegisters)
            shown += QStringLiteral(" (%1)").arg(QLatin1String(generation.lacks));
        rows.append({QLatin1String(setting.title), shown});
    }
    QString text;
    for (const auto &[label, shown] : rows)
        text += QStringLiteral("%1  %2\n").arg(label, -16).arg(shown);
    for (int channel = 0; channel < s.frequencies.size(); ++channel)
        text += QStringLiteral("%1  %2 MHz\n")
                    .arg(QStringLiteral("Channel %1").arg(channel), -16)
                    .arg(s.frequencies.at(channel));
    return text;
}

void noPortsMessage(Reporter &reporter)
{
    reporter.problem(QStringLiteral("no serial port can be opened now: check that the radio's "
                                    "cable or adapter is plugged in, and that you may use serial "
                                    "ports (group dialout)"));
}

QStringList openablePorts(Reporter &reporter)
{
    // A single QSerialPort object is handed to serialports::openablePorts for it to work with. The
    // list is noted in the trace, with "none" when it is empty, so the log records what was found.
    QSerialPort port;
    const QStringList names = serialports::openablePorts(port);
    reporter.trace().note(
        QStringLiteral("ports that can be opened: %1")
            .arg(names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", "))));
    return names;
}

// What the radio reports that a profile cannot hold: each a failure with status 5.
QVector<Outcome> configurationProblems(const tmx9::Configuration &configuration)
{
    // This returns at most two outcomes, one for undecoded fields and one for out-of-range
    // frequencies, both with status Undecodable.
    QVector<Outcome> problems;
    const QStringList undecoded = tmx9::undecodedFields(configuration);
    if (!undecoded.isEmpty())
        problems.append({Undecodable, QStringLiteral("the radio reports codes that are none of the "
                                                     "options for %1: check the radio's firmware, "
                                                     "or write a profile to set them")
                                          .arg(undecoded.join(QStringLiteral(", ")))});
    const QStringList outside = tmx9::frequenciesOutOfRange(configuration);
    if (!outside.isEmpty())
        problems.append({Undecodable, QStringLiteral("the radio reports frequencies outside "
                                                     "200.0000 to 500.0000 MHz for %1: check the "
                                                     "radio, or write a profile to set them")
                                          .arg(outside.join(QStringLiteral(", ")))});
    return problems;
}

// Shows or saves one radio's configuration as read asks; what the radio reports that a profile
// cannot hold fails it with status 5, after it was shown. False when --out cannot be written.
bool showConfiguration(const Options &options, Reporter &reporter, const QString &port,
                       const tmx9::Configuration &configuration)
{
    if (!options.outPath.isEmpty()) {
        QString error;
        // A configuration with problems is still saved or printed first; configurationProblems
        // then fails the port afterwards. The function returns true in that case too, and the
        // status is left in the reporter. Only a failed save returns false.
        if (!tmx9::saveFile(options.outPath, tmx9::profileJson(configuration), &error)) {
            reporter.problem(QStringLiteral("cannot write %1: %2").arg(options.outPath, error));
            return false;
        }
        // Saved to the standard output (--out /dev/stdout), the profile is the result: a line
        // after it would spoil the JSON.
        if (fileIdentity(options.outPath) != fileIdentity(QStringLiteral("/dev/stdout")))
            reporter.result(port, QStringLiteral("configuration saved to ") + options.outPath);
    } else {
        // The table gets an extra newline, so that configurations read from several ports are
        // separated by a blank line.
        reporter.out() << (options.json ? QString::fromUtf8(tmx9::profileJson(configuration))
                                        : table(port, configuration) + QLatin1Char('\n'));
        reporter.out().flush();
    }
    for (const Outcome &problem : configurationProblems(configuration))
        reporter.fail(port, problem);
    return true;
}

// A log's ports for a message: the first few, as a log may name tens of thousands.
QString someOf(const QStringList &ports)
{
    // For example, 12 ports give the first 10 followed by " and 2 more".
    constexpr int kShown = 10;
    QString text = tmx9::printable(ports.mid(0, kShown).join(QStringLiteral(", ")));
    if (ports.size() > kShown)
        text += QStringLiteral(" and %1 more").arg(ports.size() - kShown);
    return text;
}

// read --from-trace: the configuration a log saw last, or before its first write, as read shows
// one from a radio.
int readFromTrace(const Options &options, Reporter &reporter)
{
    const QString &path = options.fromTrace;
    // Every refusal writes "path: why" to standard error and returns InvalidProfile. The log is
    // treated like a bad input file, not like a radio failure.
    const auto refuse = [&](const QString &why) {
        reporter.err() << tmx9::printable(path) << ": " << why << '\n';
        reporter.err().flush();
        return int(InvalidProfile);
    };
    QString error;
    // The read is capped at kMaxTraceBytes, and a larger or unreadable file is refused with the
    // error text.
    const auto text = tmx9::readCappedFile(path, tmx9::kMaxTraceBytes, &error);
    if (!text)
        return refuse(QStringLiteral("cannot read the log: ") + error);
    const QVector<tmx9::PortEntry> entries = tmx9::parseTrace(*text);
    // With no --port, value(0) returns a null string. That is allowed only when the log names at
    // most one port; with several, the user is asked to pick one and the result is UsageError.
    const QString port = options.ports.value(0);
    const QStringList ports = tmx9::recordedPorts(entries);
    if (port.isNull() && ports.size() > 1) {
        reporter.problem(QStringLiteral("%1 holds reads of several ports: %2; choose one with "
                                        "--port")
                             .arg(tmx9::printable(path), someOf(ports)));
        return UsageError;
    }
    QString missing;
    const auto recording = options.beforeWrite ? tmx9::recordingBeforeWrite(entries, port, &missing)
                                               : tmx9::lastRecording(entries, port, &missing);
    const QString where =
        port.isNull() ? QString() : QStringLiteral(" on ") + tmx9::printable(port);
    if (!recording) {
        // Lists the log's ports only when the asked-for port is not among them, so the user can
        // see which names the log does hold.
        const QString held = ports.isEmpty() || ports.contains(port)
                                 ? QString()
                                 : QStringLiteral(" (it holds reads of %1)").arg(someOf(ports));
        // Asked for what came before a write, a log without one is the wrong log, not a log
        // whose last read would do.
        if (options.beforeWrite && missing.startsWith(QLatin1String("no write")))
            return refuse(tmx9::printable(missing) + QStringLiteral(" in this log") + held +
                          QStringLiteral(": take the log of the session or the --trace of the "
                                         "run that wrote"));
        return refuse(tmx9::printable(missing) + held);
    }
    if (recording->channelTableResponse.isEmpty())
        return refuse(QStringLiteral("no complete channel table response from the radio%1: the "
                                     "read was cut short")
                          .arg(where));
    // A table of another request may be another radio's, or the radio's before a write: joined,
    // they would make a configuration no radio held.
    if (!recording->oneAnswer)
        return refuse(QStringLiteral("the last parameter response and the last channel table "
                                     "response%1 do not answer one request of one radio: read "
                                     "the radio again, or take a log whose last read is whole")
                          .arg(where));
    QString problem;
    const auto configuration =
        tmx9::decodeConfiguration(recording->parameterResponse.chopped(2),
                                  recording->channelTableResponse.chopped(2), &problem);
    // The recorded port names the result; a recording without one is named by the log's path.
    const QString name = recording->port.isEmpty() ? path : recording->port;
    if (!configuration) {
        const QString which = options.beforeWrite ? QStringLiteral("the read before the write")
                                                  : QStringLiteral("the last read");
        reporter.fail(name, {Undecodable, QStringLiteral("%1 in %2 cannot be decoded: %3")
                                              .arg(which, tmx9::printable(path), problem)});
        return reporter.status();
    }
    // A false here means --out could not be written. That gives UsageError, matching the
    // canSaveFile check in readCommand.
    if (!showConfiguration(options, reporter, name, *configuration))
        return UsageError;
    return reporter.status();
}

} // namespace

// Returns Success even when no port can be opened; the empty case only adds the hint about cables
// and the dialout group.
int portsCommand(const Options &, Reporter &reporter)
{
    const QStringList names = openablePorts(reporter);
    for (const QString &name : names)
        reporter.out() << name << '\n';
    if (names.isEmpty())
        noPortsMessage(reporter);
    return Success;
}

int readCommand(const Options &options, Reporter &reporter)
{
    // Nothing is made or truncated here: the file is saved whole once there is something to save.
    QString error;
    // This runs before any port or log is touched, so a bad --out path fails without talking to a
    // radio.
    if (!options.outPath.isEmpty() && !tmx9::canSaveFile(options.outPath, &error)) {
        reporter.problem(QStringLiteral("cannot write %1: %2").arg(options.outPath, error));
        return UsageError;
    }
    if (!options.fromTrace.isEmpty())
        return readFromTrace(options, reporter);
    // One profile is one radio; several are one document.
    std::optional<JsonResults> document;
    // A JSON document is used only for several ports. With one port, --json prints the bare
    // profile through showConfiguration, so a single read can be used as a profile directly.
    if (options.json && options.ports.size() > 1) {
        document.emplace(options.command);
        reporter.keepOutputForDocument();
    }
    bool unwritable = false;
    // Called once per port by forEachPort. In the document case, each problem fails the port on
    // the reporter and is joined into the outcome. For example, two problems give "read, but A;
    // B", and the outcome takes the status of the last problem.
    const auto report = [&](const QString &port, const PortResult &result) {
        if (!result.configuration) {
            reporter.fail(port, result.outcome);
            if (document)
                addReadFacts(document->add(port, result.outcome), result, false);
        } else if (document) {
            const QVector<Outcome> problems = configurationProblems(*result.configuration);
            Outcome outcome{Success, QStringLiteral("read")};
            for (const Outcome &problem : problems) {
                reporter.fail(port, problem);
                outcome.status = problem.status;
                outcome.message +=
                    (outcome.message == QLatin1String("read") ? QStringLiteral(", but ")
                                                              : QStringLiteral("; ")) +
                    problem.message;
            }
            addReadFacts(document->add(port, outcome), result, false);
        } else if (!showConfiguration(options, reporter, port, *result.configuration)) {
            unwritable = true;
        }
    };
    forEachPort(options.ports, readJob(options, reporter.trace()), report);
    if (document)
        document->print(reporter.out());
    // An unwritable --out gives UsageError, whatever the reporter's status is.
    return unwritable ? int(UsageError) : reporter.status();
}

// Reads every radio and compares it with the profile; writes nothing.
int checkCommand(const Options &options, Reporter &reporter)
{
    tmx9::RadioSettings settings;
    // A value in the optional means the profile could not be loaded; that status is returned
    // before any radio is read.
    if (const auto status = loadProfile(options, reporter, &settings, "no radio was read"))
        return *status;
    // Unlike read, check builds a JSON document for any number of ports, one object per radio.
    std::optional<JsonResults> document;
    if (options.json) {
        document.emplace(options.command);
        reporter.keepOutputForDocument();
    }
    const auto report = [&](const QString &port, const PortResult &result) {
        if (!result.configuration) {
            reporter.fail(port, result.outcome);
            if (document)
                addReadFacts(document->add(port, result.outcome), result, true);
            return;
        }
        const tmx9::Comparison comparison =
            tmx9::compareConfiguration(settings, *result.configuration, QStringLiteral("profile"));
        Outcome outcome{Success,
                        QStringLiteral("matches the profile") + tmx9::uncheckedNote(comparison)};
        // Each difference goes to standard error prefixed with its port. The JSON outcome joins
        // all the differences with "; " and carries VerifyMismatch.
        if (comparison.differences.isEmpty()) {
            reporter.result(port, outcome.message);
        } else {
            for (const QString &difference : comparison.differences)
                reporter.err() << port << ": " << difference << '\n';
            reporter.failed(port, VerifyMismatch);
            outcome = {VerifyMismatch, comparison.differences.join(QStringLiteral("; "))};
        }
        if (document)
            addReadFacts(document->add(port, outcome), result, true, comparison);
    };
    forEachPort(options.ports, readJob(options, reporter.trace()), report);
    if (document)
        document->print(reporter.out());
    return reporter.status();
}

int detectCommand(const Options &options, Reporter &reporter)
{
    QStringList ports = options.ports;
    // Without --port, the openable ports are searched. An empty list prints the hint, and the loop
    // below then reports nothing.
    if (!options.portsNamed) {
        ports = openablePorts(reporter);
        if (ports.isEmpty())
            noPortsMessage(reporter);
    }
    bool found = false;
    QJsonArray array;
    const auto report = [&](const QString &port, const PortResult &result) {
        QJsonObject object{{QStringLiteral("port"), port},
                           {QStringLiteral("found"), bool(result.detected)}};
        if (const auto &radio = result.detected) {
            found = true;
            object.insert(QStringLiteral("baud"), radio->baud);
            object.insert(QStringLiteral("serialNumber"), radio->serialNumber);
            object.insert(QStringLiteral("firmwareVersion"), radio->firmwareVersion);
            object.insert(QStringLiteral("registers"), radio->registers);
            if (!options.json)
                reporter.result(port, QStringLiteral("%1 baud, serial number %2, firmware "
                                                     "%3, %4 registers")
                                          .arg(radio->baud)
                                          .arg(tmx9::printable(radio->serialNumber),
                                               tmx9::printable(radio->firmwareVersion))
                                          .arg(radio->registers));
        } else if (result.outcome.status == NoAnswer) {
            if (!options.json)
                reporter.result(port, QStringLiteral("no radio answered at any rate"));
        } else {
            object.insert(QStringLiteral("error"), result.outcome.message);
            // A port of the machine's list that cannot be opened now is only worth a note.
            if (options.portsNamed) {
                reporter.fail(port, result.outcome);
            } else {
                reporter.err() << port << ": skipped: " << result.outcome.message << '\n';
                reporter.err().flush();
            }
        }
        array.append(object);
    };
    forEachPort(ports, detectJob(options, reporter.trace()), report);
    // Printed once, after every port is done; the text lines were suppressed while --json was set.
    if (options.json)
        reporter.out() << QJsonDocument(array).toJson();
    if (reporter.status() != Success)
        return reporter.status();
    // Failures come first. With none, finding no radio on any port still gives NoAnswer. For
    // example, two ports that both stay silent give NoAnswer, and one radio found gives Success.
    return found ? int(Success) : int(NoAnswer);
}

} // namespace tmx9ctl
