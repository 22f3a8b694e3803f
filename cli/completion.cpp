/*
 * Builds the bash completion script for tmx9ctl as one string, from the command and option tables.
 * Three fragments are gathered first: a case arm per command with its options and whether it takes
 * a profile path, case arms keyed on the previous word for options that take a value, and the
 * command names. These go into a fixed script as %1 to %4. The script first finds the command, as
 * the first word that is neither an option nor an option's value. It then completes, in order, a
 * valued option's value, a command name, that command's options, or a file name when the command
 * takes a profile.
 */
#include "commandline.h"

namespace tmx9ctl {

QString bashCompletion()
{
    QStringList commands;
    QString perCommand;
    for (const CommandSpec &command : commandTable()) {
        commands << QLatin1String(command.name);
        QStringList options;
        for (const OptionSpec &option : optionTable()) {
            // An option is offered for a command when its id bit is set in the command's option
            // mask, or when it applies to every command.
            if ((command.options & option.id) || option.everyCommand)
                options << QStringLiteral("--") + QLatin1String(option.name);
        }
        // Each arm has the shape `name) options="--a --b"; profile=1 ;;`; the script's final step
        // uses options and profile once the case has set them.
        perCommand += QStringLiteral("        %1) options=\"%2\"; profile=%3 ;;\n")
                          .arg(QLatin1String(command.name), options.join(QLatin1Char(' ')),
                               command.profile ? QStringLiteral("1") : QStringLiteral("0"));
    }
    // What follows an option that takes a value, by the kind of its value.
    QStringList valued;
    QString values;
    for (const OptionSpec &option : optionTable()) {
        // An option with no value name takes no value, so it gets no value arm and the command
        // search does not skip the word after it.
        if (!option.valueName)
            continue;
        const QString name = QStringLiteral("--") + QLatin1String(option.name);
        // Every valued option, folder and file ones included, goes into the %1 pattern, so that
        // the command search skips the option's value.
        valued << name;
        switch (option.kind) {
        // Offers the serial device names that exist now, and ordinary paths as well once the word
        // holds a slash.
        case ValueKind::Port:
            values += QStringLiteral(
                          "    %1)\n"
                          "        COMPREPLY=($(compgen -W \"$(_tmx9ctl_ports)\" -- \"$cur\"))\n"
                          "        # A path of one's own, such as a link to a simulated radio.\n"
                          "        if [[ $cur == */* ]]; then\n"
                          "            compopt -o filenames 2>/dev/null\n"
                          "            COMPREPLY+=($(compgen -f -- \"$cur\"))\n"
                          "        fi\n"
                          "        return ;;\n")
                          .arg(name);
            break;
        case ValueKind::Choice:
            values +=
                QStringLiteral("    %1) COMPREPLY=($(compgen -W \"%2\" -- \"$cur\")); return ;;\n")
                    .arg(name, option.choices->join(QLatin1Char(' ')));
            break;
        // Folder and file options share the two arms built below; an option of kind None gets no
        // arm.
        case ValueKind::Folder:
        case ValueKind::File:
        case ValueKind::None:
            break;
        }
    }
    QStringList folders;
    QStringList files;
    for (const OptionSpec &option : optionTable()) {
        if (option.kind == ValueKind::Folder)
            folders << QStringLiteral("--") + QLatin1String(option.name);
        else if (option.kind == ValueKind::File)
            files << QStringLiteral("--") + QLatin1String(option.name);
    }
    // Folder options complete directories and file options any file, each kind joined with | into
    // one case pattern.
    values += QStringLiteral("    %1)\n"
                             "        compopt -o filenames 2>/dev/null\n"
                             "        COMPREPLY=($(compgen -d -- \"$cur\"))\n"
                             "        return ;;\n"
                             "    %2)\n"
                             "        compopt -o filenames 2>/dev/null\n"
                             "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
                             "        return ;;\n")
                  .arg(folders.join(QLatin1Char('|')), files.join(QLatin1Char('|')));
    // The arguments fill %1 valued options, %2 value arms, %3 command names and %4 per-command
    // arms; the script's own %s is no numbered marker, so arg leaves it as it is.
    return QStringLiteral(
               "# bash completion for tmx9ctl, made from its command table when it was built.\n"
               "\n"
               "# Serial devices by name only: listing opens nothing.\n"
               "_tmx9ctl_ports()\n"
               "{\n"
               "    local port\n"
               "    for port in /dev/ttyUSB* /dev/ttyACM* /dev/ttyS* /dev/rfcomm* "
               "/dev/serial/by-id/*; do\n"
               "        [[ -e $port ]] && printf '%s\\n' \"$port\"\n"
               "    done\n"
               "}\n"
               "\n"
               "_tmx9ctl()\n"
               "{\n"
               "    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
               "    local command= options= profile=0 i\n"
               "    COMPREPLY=()\n"
               "    # The command is the first word that is neither an option nor its value.\n"
               "    for ((i = 1; i < COMP_CWORD; i++)); do\n"
               "        case ${COMP_WORDS[i]} in\n"
               "        %1) ((i++)) ;;\n"
               "        -*) ;;\n"
               "        *) command=${COMP_WORDS[i]}; break ;;\n"
               "        esac\n"
               "    done\n"
               "    case $prev in\n"
               "%2"
               "    esac\n"
               "    if [[ -z $command ]]; then\n"
               "        if [[ $cur == -* ]]; then\n"
               "            COMPREPLY=($(compgen -W \"--help --version\" -- \"$cur\"))\n"
               "        else\n"
               "            COMPREPLY=($(compgen -W \"%3\" -- \"$cur\"))\n"
               "        fi\n"
               "        return\n"
               "    fi\n"
               "    case $command in\n"
               "%4"
               "        *) return ;;\n"
               "    esac\n"
               "    if [[ $cur == -* ]]; then\n"
               "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
               "    elif ((profile)); then\n"
               "        compopt -o filenames 2>/dev/null\n"
               "        COMPREPLY=($(compgen -f -- \"$cur\"))\n"
               "    fi\n"
               "}\n"
               "complete -F _tmx9ctl tmx9ctl\n")
        .arg(valued.join(QLatin1Char('|')), values, commands.join(QLatin1Char(' ')), perCommand);
}

} // namespace tmx9ctl
