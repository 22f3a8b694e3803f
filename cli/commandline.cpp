/*
 * Turns the argument list into Options by way of two static tables. optionTable gives each option
 * a bit id, a value kind and its help; commandTable gives each command the mask of ids it takes,
 * its port rule, whether it takes a profile, and the function that runs it. parseCommandLine
 * registers every option row with QCommandLineParser, keeping each QCommandLineOption under its
 * id, then finds the command and runs three checks in order: the per-option rules, the filling of
 * Options, and the rules between options, ports and the profile. The first broken rule becomes the
 * error and ends parsing with nullopt. helpText is built from the same tables, so a new row shows
 * up in --help with no other change.
 */
#include "commandline.h"

#include "commands.h"
#include "exitstatus.h"
#include "messages.h"
#include "paths.h"
#include "registers.h"

#include <QCommandLineParser>
#include <map>

namespace tmx9ctl {

namespace {

// One bit per option, so a command's CommandSpec::options can hold its accepted options as a mask,
// tested with command.options & spec.id. The same values are the keys of the Given map.
enum OptionId : unsigned {
    Port = 1u << 0,
    Baud = 1u << 1,
    Json = 1u << 2,
    Out = 1u << 3,
    NoVerify = 1u << 4,
    TraceFile = 1u << 5,
    BackupDir = 1u << 6,
    NoBackup = 1u << 7,
    FromTrace = 1u << 8,
    BeforeWrite = 1u << 9,
};

// A command entry pads its name to this column, so its description starts in column 29 of the
// --help text.
constexpr int kHelpColumn = 29;       // where a command's description starts
constexpr int kOptionHelpColumn = 16; // where an option's description starts

// Continuation lines are aligned under the first description line. Each newline gets `column`
// spaces after it; for example, "a\nb" at column 16 becomes "a\n" followed by 16 spaces and then
// "b".
QString indentedLines(const char *lines, int column)
{
    return QString::fromUtf8(lines).replace(QLatin1Char('\n'),
                                            QLatin1Char('\n') + QString(column, QLatin1Char(' ')));
}

// "  NAME   First line\n" when the name fits before the column, else the name on a line of its own.
QString helpEntry(const QString &name, const char *help, int column)
{
    // The +2 keeps at least two spaces between the name and its description. "  ports" is 7 wide,
    // so 9 <= 29 and it is padded with 22 spaces. A longer synopsis, such as read's, moves the
    // description to the next line at column 29.
    QString head = QStringLiteral("  ") + name;
    head += head.size() + 2 <= column ? QString(column - head.size(), QLatin1Char(' '))
                                      : QLatin1Char('\n') + QString(column, QLatin1Char(' '));
    return head + indentedLines(help, column) + QLatin1Char('\n');
}

QString optionUsage(const OptionSpec &option)
{
    // For example, "--baud RATE"; a flag, whose valueName is null, is just "--json".
    QString usage = QStringLiteral("--") + QLatin1String(option.name);
    if (option.valueName)
        usage += QLatin1Char(' ') + QLatin1String(option.valueName);
    return usage;
}

} // namespace

const QStringList &baudChoices()
{
    // Built once, on first use. The result is kComputerRates in table order with "auto" last. It
    // is static, so the Baud row can keep a pointer to it for the life of the program.
    static const QStringList rates = [] {
        QStringList texts;
        for (const int rate : tmx9::kComputerRates)
            texts << QString::number(rate);
        return texts << QStringLiteral("auto");
    }();
    return rates;
}

const QVector<OptionSpec> &optionTable()
{
    // The row order here is the order of --help. TraceFile is the only row with everyCommand set,
    // so --trace is accepted by every command even where a command's mask leaves it out. Baud is
    // the only Choice row, and its choices point at baudChoices().
    static const QVector<OptionSpec> options = {
        {Port, "port", "PORT",
         "Serial port, a path (/dev/ttyUSB0) or a name (ttyUSB0). Repeat it to\n"
         "configure several radios, all at the same time.",
         ValueKind::Port},
        {Baud, "baud", "RATE",
         "Computer-side baud rate: 115200 (default), 4800, 9600, 19200 or 38400;\n"
         "auto: find the radio's rate first, as detect does.",
         ValueKind::Choice, false, &baudChoices()},
        {Json, "json", nullptr,
         "read: print the configuration as a JSON profile (one port);\n"
         "detect: print a JSON array, one object per port;\n"
         "write, default, check, read with several ports: print one JSON\n"
         "document, one object per radio; the text lines go to standard error."},
        {Out, "out", "FILE", "read: save the JSON profile to FILE (one port).", ValueKind::File},
        {NoVerify, "no-verify", nullptr, "write, default: do not read back and compare."},
        {BackupDir, "backup-dir", "DIR",
         "write, default: keep the backups in DIR instead of the user's\n"
         "tmx9-config/backups folder.",
         ValueKind::Folder},
        {NoBackup, "no-backup", nullptr,
         "write, default: write without reading and keeping what the radio\n"
         "holds first."},
        {FromTrace, "from-trace", "LOG",
         "read: the last configuration read in LOG, the window's traffic log or a\n"
         "--trace file, instead of a radio; opens no port. --port picks one of\n"
         "the ports the file holds.",
         ValueKind::File},
        {BeforeWrite, "before-write", nullptr,
         "read --from-trace: the configuration read last before the first write\n"
         "in LOG, the one that write replaced; refused for a log without a write."},
        {TraceFile, "trace", "FILE",
         "Log the traffic of both directions to FILE: time, bytes in hex, summary.",
         ValueKind::File, true},
    };
    return options;
}

const QVector<CommandSpec> &commandTable()
{
    // Each row's mask lists the options the command accepts. ports takes mask 0, so only --trace
    // applies to it. detect's help holds %1 and %2, which helpText fills in, so no other help line
    // may contain a %-number.
    static const QVector<CommandSpec> commands = {
        {"ports", "", "List the serial ports that can be opened now.", 0, PortRule::None, false,
         portsCommand},
        {"read", "--port PORT [--json | --out FILE]",
         "Read the configuration; print it as a table, as a JSON\n"
         "profile (--json), or save the profile to FILE (--out).\n"
         "--from-trace LOG instead of --port: the last one read in a log.",
         Port | Baud | Json | Out | FromTrace | BeforeWrite, PortRule::Required, false,
         readCommand},
        {"write", "--port PORT PROFILE",
         "Check the whole profile (nothing is sent if anything is\n"
         "wrong), keep a backup of what the radio holds, write the\n"
         "profile, read it back and compare field by field.\n"
         "A new serial rate is sent last, on its own, once the rest\n"
         "is written and verified at the rate the radio speaks.",
         Port | Baud | Json | NoVerify | BackupDir | NoBackup, PortRule::Required, true,
         writeCommand},
        {"default", "--port PORT",
         "Keep a backup, write the default configuration, read it\n"
         "back and compare.",
         Port | Baud | Json | NoVerify | BackupDir | NoBackup, PortRule::Required, false,
         defaultCommand},
        {"check", "--port PORT PROFILE",
         "Read the configuration and compare it with the profile\n"
         "field by field; nothing is written.",
         Port | Baud | Json, PortRule::Required, true, checkCommand},
        {"detect", "[--port PORT] [--json]",
         "Look for a radio on each port (all that can be opened, or\n"
         "those given) at %1 baud in turn,\n"
         "%2 ms each; print the rate, serial number, firmware\n"
         "version and register count of each radio found.",
         Port | Json, PortRule::Optional, false, detectCommand},
    };
    return commands;
}

// A linear, case-sensitive search. The pointer returned points into the static table, so it stays
// valid for the rest of the program.
const CommandSpec *findCommand(const QString &name)
{
    for (const CommandSpec &command : commandTable()) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

QString helpText()
{
    QString text = QStringLiteral("Usage: tmx9ctl COMMAND [OPTIONS]\n\n"
                                  "Configures TMX9 radios over a serial line.\n\n"
                                  "Commands:\n");
    for (const CommandSpec &command : commandTable()) {
        QString name = QLatin1String(command.name);
        // An empty synopsis, as for ports, leaves the name on its own.
        if (*command.synopsis)
            name += QLatin1Char(' ') + QLatin1String(command.synopsis);
        text += helpEntry(name, command.help, kHelpColumn);
    }
    text += QStringLiteral("\nOptions:\n");
    for (const OptionSpec &option : optionTable())
        text += helpEntry(optionUsage(option), option.help, kOptionHelpColumn);
    text += QStringLiteral("  -h, --help    Show this help.\n"
                           "  --version     Show the version.\n"
                           "\n"
                           "Exit status:\n");
    // The arg calls run over the whole text. They fill detect's %1 with the searched rates and %2
    // with the wait in milliseconds.
    return text.arg(searchRatesText()).arg(tmx9::kSearchWaitMs) + exitStatusHelp();
}

namespace {

using Given = std::map<unsigned, QCommandLineOption>;

// The command named first, or nullptr with `error` set.
const CommandSpec *commandOf(QStringList *positional, Options *options, QString *error)
{
    // The exit-status lines are not reached here; the caller reports this as a usage error.
    if (positional->isEmpty()) {
        *error = QStringLiteral("no command given");
        return nullptr;
    }
    // The name is taken out of the positional list, so commandRules later sees only the profile
    // argument. It is stored even when unknown, because the error message quotes it.
    options->command = positional->takeFirst();
    const CommandSpec *command = findCommand(options->command);
    if (!command) {
        QStringList names;
        for (const CommandSpec &spec : commandTable())
            names << QLatin1String(spec.name);
        *error = QStringLiteral("unknown command %1; the commands are %2")
                     .arg(tmx9::quoted(options->command), names.join(QStringLiteral(", ")));
    }
    return command;
}

// What every option's row says: it applies to the command, it is given once, a choice is one of
// its choices. The first broken rule, or an empty text.
QString optionRules(const QCommandLineParser &parser, const Given &given,
                    const CommandSpec &command, bool fromTrace)
{
    // given.at never misses, because parseCommandLine puts every table row into `given` before any
    // rule runs. This first pass refuses an option the command does not take, and a value option
    // given twice.
    for (const OptionSpec &spec : optionTable()) {
        const QCommandLineOption &option = given.at(spec.id);
        const QString name = QLatin1String(spec.name);
        if (parser.isSet(option) && !(command.options & spec.id) && !spec.everyCommand)
            return QStringLiteral("--%1 does not apply to %2")
                .arg(name, QLatin1String(command.name));
        // The last of two values would be taken silently; only --port names several things.
        if (spec.valueName && spec.kind != ValueKind::Port && parser.values(option).size() > 1)
            return QStringLiteral("--%1 is given twice").arg(name);
    }
    // This check runs before the value checks, so "--before-write" without "--from-trace" is
    // reported as such.
    if (parser.isSet(given.at(BeforeWrite)) && !fromTrace)
        return QStringLiteral("--before-write needs --from-trace LOG: it picks a read of a log");
    for (const OptionSpec &spec : optionTable()) {
        const QCommandLineOption &option = given.at(spec.id);
        const QString value = parser.value(option);
        // Only --baud is a Choice. It is refused with --from-trace before its value is checked, so
        // a bad rate given with --from-trace is still reported as not applying.
        if (spec.kind == ValueKind::Choice && parser.isSet(option)) {
            if (fromTrace) // a log has no line to set
                return QStringLiteral("--%1 does not apply to %2 --from-trace")
                    .arg(QLatin1String(spec.name), QLatin1String(command.name));
            if (!spec.choices->contains(value))
                return QStringLiteral("--%1: %2 is not one of %3")
                    .arg(QLatin1String(spec.name), tmx9::quoted(value),
                         spec.choices->join(QStringLiteral(", ")));
        }
    }
    for (const OptionSpec &spec : optionTable()) {
        const bool named = spec.kind == ValueKind::File || spec.kind == ValueKind::Folder;
        // Catches "--out=" and similar: the option is set, but its value is empty.
        if (named && parser.isSet(given.at(spec.id)) && parser.value(given.at(spec.id)).isEmpty())
            return QStringLiteral("--%1 needs a %2")
                .arg(QLatin1String(spec.name), spec.kind == ValueKind::Folder
                                                   ? QStringLiteral("folder name")
                                                   : QStringLiteral("file name"));
    }
    // An empty text means that every rule held.
    return {};
}

Options optionsOf(const QCommandLineParser &parser, const Given &given)
{
    // For an option that is not given, value() returns an empty string. An empty outPath,
    // tracePath, backupDir or fromTrace therefore means that option is absent.
    const auto isSet = [&](unsigned id) { return parser.isSet(given.at(id)); };
    const auto value = [&](unsigned id) { return parser.value(given.at(id)); };
    Options options;
    options.ports = parser.values(given.at(Port));
    options.json = isSet(Json);
    options.outPath = value(Out);
    options.verify = !isSet(NoVerify);
    options.tracePath = value(TraceFile);
    options.backup = !isSet(NoBackup);
    options.backupDir = value(BackupDir);
    options.fromTrace = value(FromTrace);
    options.beforeWrite = isSet(BeforeWrite);
    // The value was already checked against baudChoices, so toInt always gets a listed rate. When
    // --baud is absent, options.baud keeps the default from Options.
    options.autoBaud = value(Baud) == QLatin1String("auto");
    if (isSet(Baud) && !options.autoBaud)
        options.baud = value(Baud).toInt();
    return options;
}

// The rules between options, and the ports and the profile; the first broken, or empty.
QString commandRules(const QCommandLineParser &parser, const Given &given,
                     const CommandSpec &command, QStringList *positional, Options *options)
{
    const auto isSet = [&](unsigned id) { return parser.isSet(given.at(id)); };
    const bool fromTrace = isSet(FromTrace);
    QString error;
    if (isSet(BackupDir) && isSet(NoBackup))
        return QStringLiteral("--backup-dir and --no-backup exclude each other");
    // detect without --port clears portsNamed. detectCommand then lists the openable ports itself
    // and treats their open errors as notes instead of failures.
    if (command.ports == PortRule::Optional && options->ports.isEmpty())
        options->portsNamed = false;
    else if (command.ports == PortRule::Required && options->ports.isEmpty() && !fromTrace)
        return QStringLiteral("%1 needs --port PORT").arg(options->command);
    // With --from-trace, --port names a port recorded in the log, not a device. That is why
    // identifyPorts is skipped below and at most one port is allowed.
    if (fromTrace && options->ports.size() > 1)
        return QStringLiteral("--from-trace takes one --port: the port of the log to read");
    if (!fromTrace && !identifyPorts(options, &error))
        return error;
    if (options->json && isSet(Out))
        return QStringLiteral("--json and --out exclude each other");
    if (isSet(Out) && options->ports.size() > 1)
        return QStringLiteral("--out takes one --port: one profile is one radio");
    // write and check take exactly one positional argument, the profile path. An empty string
    // given as that argument is refused here.
    if (command.profile) {
        if (positional->size() != 1)
            return QStringLiteral("%1 needs exactly one profile file").arg(options->command);
        options->profilePath = positional->takeFirst();
        if (options->profilePath.isEmpty())
            return QStringLiteral("%1 needs a profile file name, not an empty text")
                .arg(options->command);
    }
    if (!positional->isEmpty())
        return QStringLiteral("unexpected argument %1").arg(tmx9::quoted(positional->constFirst()));
    // Before anything is opened: no output may be written over an input.
    return checkOutputs(*options, &error) ? QString() : error;
}

} // namespace

std::optional<Options> parseCommandLine(const QStringList &arguments, QString *error, QString *text)
{
    // help and version are added outside the tables, so they are not in `given`, and their
    // descriptions stay empty because helpText writes their lines itself.
    QCommandLineParser parser;
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")}, QString());
    const QCommandLineOption version(QStringLiteral("version"), QString());
    parser.addOptions({help, version});
    Given given;
    for (const OptionSpec &spec : optionTable()) {
        const QCommandLineOption option(QLatin1String(spec.name), QString(),
                                        spec.valueName ? QLatin1String(spec.valueName) : QString());
        parser.addOption(option);
        given.emplace(spec.id, option);
    }
    if (!parser.parse(arguments)) {
        // Qt ends its sentence with a period; the caller goes on with "; see --help".
        *error = parser.errorText();
        if (error->endsWith(QLatin1Char('.')))
            error->chop(1);
        return std::nullopt;
    }
    // When both are given, help wins over version.
    if (parser.isSet(help) || parser.isSet(version)) {
        *text =
            parser.isSet(help) ? helpText() : QStringLiteral("tmx9ctl %1\n").arg(PROJECT_VERSION);
        return std::nullopt;
    }
    QStringList positional = parser.positionalArguments();
    Options named;
    // The command must be known before optionRules, because those rules test against the command's
    // option mask. `named` only carries the command name forward into the Options built from the
    // parser.
    const CommandSpec *command = commandOf(&positional, &named, error);
    if (!command)
        return std::nullopt;
    *error = optionRules(parser, given, *command, parser.isSet(given.at(FromTrace)));
    if (!error->isEmpty())
        return std::nullopt;
    Options options = optionsOf(parser, given);
    options.command = named.command;
    *error = commandRules(parser, given, *command, &positional, &options);
    if (!error->isEmpty())
        return std::nullopt;
    return options;
}

} // namespace tmx9ctl
