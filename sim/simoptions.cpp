/*
 * Declares the simulator's command-line options, turns the parsed values into a SimOptions, and
 * applies that to a SimRadio. The calls go in that order: addSimOptions before the parser
 * processes the arguments, readSimOptions to check each value's form and reject repeated options
 * and bare arguments, then applySimOptions, which checks the named files against each other, loads
 * a replay or state file, lays the explicit options over it, hands the result and the faults to
 * the radio and saves the starting state when asked. Each step reports its first failure through
 * `error` and returns false.
 */
#include "simoptions.h"

#include "fileroles.h"
#include "replay.h"
#include "simradio.h"
#include "statefile.h"

#include <QCommandLineParser>

namespace tmx9sim {

namespace {

// The option names without their dashes; the same constants serve declaration, lookup and error
// messages, so one name cannot drift between them.
const QString kFirmware = QStringLiteral("firmware");
const QString kSerialNumber = QStringLiteral("serial-number");
const QString kFirmwareVersion = QStringLiteral("firmware-version");
const QString kChannelTableFirst = QStringLiteral("channel-table-first");
const QString kQuietCommands = QStringLiteral("quiet-commands");
const QString kState = QStringLiteral("state");
const QString kSaveState = QStringLiteral("save-state");
const QString kReplay = QStringLiteral("replay");
const QString kAnyBaud = QStringLiteral("any-baud");
const QString kSilent = QStringLiteral("silent");
const QString kNoAck = QStringLiteral("no-ack");
const QString kAckDelay = QStringLiteral("ack-delay");
const QString kFragment = QStringLiteral("fragment");
const QString kFragmentGap = QStringLiteral("fragment-gap");
const QString kStray = QStringLiteral("stray");
const QString kBadChecksum = QStringLiteral("bad-checksum");
const QString kCrLfInBody = QStringLiteral("crlf-in-body");
const QString kCloseAfterBytes = QStringLiteral("close-after-bytes");
const QString kCloseOnWrite = QStringLiteral("close-on-write");
const QString kPace = QStringLiteral("pace");
const QString kLog = QStringLiteral("log");
const QString kQuiet = QStringLiteral("quiet");
const QString kLink = QStringLiteral("link");

// An option that was not given returns true and leaves `target` at its default. A value that is
// not a whole number, or is below `minimum`, sets the message and leaves `target` unchanged:
// --fragment 0 against minimum 1 is refused, --ack-delay 0 against minimum 0 is accepted.
bool readCount(const QCommandLineParser &parser, const QString &name, int minimum, int *target,
               QString *error)
{
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    const int value = parser.value(name).toInt(&ok);
    if (!ok || value < minimum) {
        *error = QStringLiteral("--%1: expected a whole number of at least %2, got \"%3\"")
                     .arg(name)
                     .arg(minimum)
                     .arg(parser.value(name));
        return false;
    }
    *target = value;
    return true;
}

} // namespace

void addSimOptions(QCommandLineParser &parser)
{
    // Entries with a value name take one argument, which readSimOptions checks later; entries
    // without one are flags.
    parser.addOptions({
        {kFirmware,
         QStringLiteral("Radio generation: \"old\" (68 registers, LoRa only) or \"new\" "
                        "(69 registers with modulation and FSK air baud rate). "
                        "Default: new."),
         QStringLiteral("old|new")},
        {kSerialNumber,
         QStringLiteral("Serial number (registers 35-40, up to 6 bytes). Default: SN0001."),
         QStringLiteral("TEXT")},
        {kFirmwareVersion,
         QStringLiteral("Firmware version text (registers 60-64, up to 5 bytes). Default: V2.10."),
         QStringLiteral("TEXT")},
        {kChannelTableFirst,
         QStringLiteral("Answer a read request with the channel table response first "
                        "(default: the parameter response first).")},
        {kQuietCommands, QStringLiteral("Send no OK/ERROR lines after text commands.")},
        {kState,
         QStringLiteral("Start from the radio state in this JSON file (keys: firmware, "
                        "parameterBlock, channelTable, settings, serialNumber, "
                        "firmwareVersion). Other options override it. With --replay it means "
                        "--save-state instead, as in earlier versions; not with both."),
         QStringLiteral("FILE")},
        {kSaveState,
         QStringLiteral("Save the radio's state to this JSON file, in the form --state reads, at "
                        "start and at exit (with what writes changed)."),
         QStringLiteral("FILE")},
        {kReplay,
         QStringLiteral("Be the radio a trace recorded (a tmx9ctl --trace file or the "
                        "configurator's traffic log): registers and channel table from the last "
                        "complete parameter and channel table responses in it, and read requests "
                        "answered with exactly those bytes until the state changes. In a trace "
                        "of several ports, the port of that parameter response."),
         QStringLiteral("TRACE")},
        {kAnyBaud,
         QStringLiteral("Hear the program at whatever baud rate it set. Without it the radio "
                        "hears only its own serial rate (115200 unless changed); bytes sent at "
                        "another rate are noise and get no answer.")},
        {kSilent, QStringLiteral("Fault: read everything, apply nothing, answer nothing.")},
        {kNoAck, QStringLiteral("Fault: apply write frames without acknowledging them.")},
        {kAckDelay, QStringLiteral("Fault: send each write acknowledgement MS milliseconds late."),
         QStringLiteral("MS")},
        {kFragment, QStringLiteral("Fault: send everything in pieces of BYTES bytes."),
         QStringLiteral("BYTES")},
        {kFragmentGap,
         QStringLiteral("Pause of MS milliseconds before each piece (with --fragment)."),
         QStringLiteral("MS")},
        {kStray,
         QStringLiteral("Fault: send these bytes (hex, e.g. 55AA) just before every frame the "
                        "radio sends."),
         QStringLiteral("HEX")},
        {kBadChecksum, QStringLiteral("Fault: every frame the radio sends has a wrong checksum.")},
        {kCrLfInBody,
         QStringLiteral("Fault: put CR LF inside the body of both read responses (registers "
                        "20-21; the start of channel record 6).")},
        {kCloseAfterBytes,
         QStringLiteral("Fault: close the line once N bytes have been sent (in the middle of a "
                        "response when N falls there)."),
         QStringLiteral("N")},
        {kCloseOnWrite, QStringLiteral("Fault: close the line when the Nth write frame arrives."),
         QStringLiteral("N")},
        {kPace,
         QStringLiteral("Send no faster than a serial line at BAUD (10 bits a byte), e.g. 9600."),
         QStringLiteral("BAUD")},
        {kLog,
         QStringLiteral("Write the traffic log to FILE instead of standard error. Each line: "
                        "\"->\" (to the radio) or \"<-\" (from the radio), milliseconds since "
                        "start, the bytes in hex, a summary."),
         QStringLiteral("FILE")},
        {kQuiet, QStringLiteral("Write no traffic log.")},
        {kLink,
         QStringLiteral("Also make PATH a symbolic link to the pseudo-terminal, a fixed name to "
                        "give other programs; removed on exit."),
         QStringLiteral("PATH")},
    });
}

bool readSimOptions(const QCommandLineParser &parser, SimOptions *options, QString *error)
{
    // A file name alone would start a default radio, not the one in the file.
    if (!parser.positionalArguments().isEmpty()) {
        const QString given = parser.positionalArguments().constFirst();
        *error = QStringLiteral("unexpected argument \"%1\": tmx9-sim takes options only; did you "
                                "mean --replay %1 (a trace) or --state %1 (a state file)?")
                     .arg(given);
        return false;
    }
    // The last of two values would be taken silently.
    for (const QString &name :
         {kFirmware, kSerialNumber, kFirmwareVersion, kState, kSaveState, kReplay, kAckDelay,
          kFragment, kFragmentGap, kStray, kCloseAfterBytes, kCloseOnWrite, kPace, kLog, kLink}) {
        // Only options that take a value are listed; repeating a flag changes nothing.
        if (parser.values(name).size() > 1) {
            *error = QStringLiteral("--%1 is given twice").arg(name);
            return false;
        }
    }
    // Built in a local and copied to *options only at the end, so a refusal leaves the caller's
    // options untouched.
    SimOptions result;
    // Firmware, serial number and firmware version stay unset unless given, so applySimOptions
    // overrides a loaded state only with what the user named.
    if (parser.isSet(kFirmware)) {
        const QString value = parser.value(kFirmware);
        if (value == QLatin1String("old"))
            result.firmware = Firmware::Old;
        else if (value == QLatin1String("new"))
            result.firmware = Firmware::New;
        else {
            *error = QStringLiteral("--firmware: expected old or new, got \"%1\"").arg(value);
            return false;
        }
    }
    if (parser.isSet(kSerialNumber))
        result.serialNumber = parser.value(kSerialNumber);
    if (parser.isSet(kFirmwareVersion))
        result.firmwareVersion = parser.value(kFirmwareVersion);
    // Each path is empty when its option is absent; the code that follows treats an empty path as
    // not given.
    result.statePath = parser.value(kState);
    result.saveStatePath = parser.value(kSaveState);
    result.replayPath = parser.value(kReplay);
    result.channelTableFirst = parser.isSet(kChannelTableFirst);
    result.commandReplies = !parser.isSet(kQuietCommands);
    result.anyBaud = parser.isSet(kAnyBaud);

    Faults &faults = result.faults;
    faults.silent = parser.isSet(kSilent);
    faults.noAck = parser.isSet(kNoAck);
    faults.badChecksum = parser.isSet(kBadChecksum);
    // One option sets both faults, so both read responses carry the CR LF in their bodies.
    faults.crLfInParameters = faults.crLfInChannelTable = parser.isSet(kCrLfInBody);
    // Evaluation stops at the first refused count, so `error` names only that option. The
    // minimums: piece size and write-frame number start at 1, pace needs a positive baud, delays
    // and byte counts may be 0.
    if (!readCount(parser, kAckDelay, 0, &faults.ackDelayMs, error) ||
        !readCount(parser, kFragment, 1, &faults.fragmentBytes, error) ||
        !readCount(parser, kFragmentGap, 0, &faults.fragmentGapMs, error) ||
        !readCount(parser, kCloseAfterBytes, 0, &faults.closeAfterBytes, error) ||
        !readCount(parser, kCloseOnWrite, 1, &faults.closeOnWriteFrame, error) ||
        !readCount(parser, kPace, 1, &faults.paceBaud, error))
        return false;
    if (parser.isSet(kStray)) {
        const QString hex = parser.value(kStray);
        // fromHex skips characters that are not hex digits, so the result is also checked to be
        // non-empty, exactly half the text's length and the same text again ignoring case: 55AA
        // gives two bytes and passes, an odd-length 55A fails.
        faults.strayBytes = QByteArray::fromHex(hex.toLatin1());
        if (faults.strayBytes.isEmpty() || faults.strayBytes.size() * 2 != hex.size() ||
            faults.strayBytes.toHex().compare(hex.toLatin1(), Qt::CaseInsensitive) != 0) {
            *error =
                QStringLiteral("--stray: expected hex bytes such as 55AA, got \"%1\"").arg(hex);
            return false;
        }
    }

    // With --quiet the log path is still read; applySimOptions leaves it out of the file check.
    result.logPath = parser.value(kLog);
    result.quiet = parser.isSet(kQuiet);
    result.linkPath = parser.value(kLink);
    *options = result;
    return true;
}

bool applySimOptions(const SimOptions &options, SimRadio &radio, QString *error)
{
    // Refused when --state, given with --replay, already names the file to save and --save-state
    // names one as well.
    if (options.stateSavedAsState() && !options.saveStatePath.isEmpty()) {
        *error = QStringLiteral("--state with --replay is where the state is saved, as "
                                "--save-state says: give only --save-state");
        return false;
    }
    QVector<OptionPath> paths;
    // Options not given have empty paths and take no part in the comparison.
    const auto add = [&paths](const QString &option, const QString &path, FileRole role) {
        if (!path.isEmpty())
            paths.append({option, path, role});
    };
    add(QStringLiteral("--replay"), options.replayPath, FileRole::Read);
    add(QStringLiteral("--state"), options.stateInput(), FileRole::Read);
    // The written state path is labelled with the option that named it, so the conflict message
    // quotes what the user typed.
    add(options.saveStatePath.isEmpty() ? QStringLiteral("--state")
                                        : QStringLiteral("--save-state"),
        options.stateOutput(), FileRole::Written);
    // A quiet run writes no log, so its path cannot clash with anything.
    add(QStringLiteral("--log"), options.quiet ? QString() : options.logPath, FileRole::Written);
    add(QStringLiteral("--link"), options.linkPath, FileRole::Link);
    // The check runs before any file is read or written, so a conflict ends the run with nothing
    // overwritten.
    const QString conflict = sameFileConflict(paths);
    if (!conflict.isEmpty()) {
        *error = conflict;
        return false;
    }

    // Starting from the radio's present state means that with neither a trace nor a state file the
    // overrides apply to the radio's own state.
    RadioState state = radio.state();
    // Left default when no trace is replayed; its table order is read below.
    Recording recording;
    if (!options.replayPath.isEmpty()) {
        if (!loadRecording(options.replayPath, &recording, error))
            return false;
        state = recording.state();
        // What the recorded responses describe; an option below that changes it ends them.
        radio.setState(state);
        radio.setRecordedResponses(recording.parameterResponse, recording.channelTableResponse);
    } else if (!options.stateInput().isEmpty() &&
               !loadStateFile(options.stateInput(), &state, error)) {
        return false;
    }
    // The explicit options are laid over whichever state was loaded; with --firmware old the block
    // is cut to the old length before the two texts are written.
    if (options.firmware)
        state.setFirmware(*options.firmware);
    if (options.serialNumber)
        state.setSerialNumber(*options.serialNumber);
    if (options.firmwareVersion)
        state.setFirmwareVersion(*options.firmwareVersion);
    // The radio gets the final state only here, after every override.
    radio.setState(state);
    // The channel table goes first when either the option asks for it or the replayed trace
    // answered in that order.
    radio.setChannelTableFirst(options.channelTableFirst || recording.channelTableFirst);
    radio.setCommandReplies(options.commandReplies);
    radio.setAnyBaud(options.anyBaud);
    radio.setFaults(options.faults);
    // The saved file holds radio.state() as it now stands, with every override applied; with no
    // output path there is nothing to save and the call succeeds.
    return options.stateOutput().isEmpty() ||
           saveStateFile(options.stateOutput(), radio.state(), error);
}

} // namespace tmx9sim
