/*
 * Turns port names and file paths into identity keys, so that two spellings of one device or file
 * compare equal. Those keys reject options that would put two port threads on one line, or write
 * an output over an input or over the other output. identifyPorts fills options->portIds in the
 * same order as options->ports, and checkOutputs reads the two lists side by side. identifyPorts
 * must therefore run before checkOutputs.
 */
#include "paths.h"

#include "fileidentity.h"
#include "messages.h"

#include <QVector>

namespace tmx9ctl {

QString portIdentity(const QString &port)
{
    // As QSerialPort turns a name into the device it opens.
#ifdef Q_OS_WIN
    const bool path =
        port.startsWith(QLatin1String("\\\\.\\")) || port.startsWith(QLatin1String("//./"));
    // mid(4) drops the four-character "\\.\" or "//./" prefix, so "//./com3" and "COM3" both
    // become "\\.\COM3".
    const QString location = path ? port.mid(4) : port;
    // COM names are not case-sensitive, nor are device paths.
    return QStringLiteral("\\\\.\\") + location.toUpper();
#else
    // A name without a leading "/", "./" or "../" is looked up under /dev/: "ttyUSB0" becomes
    // "/dev/ttyUSB0". A relative path keeps its own spelling.
    const bool path = port.startsWith(QLatin1Char('/')) || port.startsWith(QLatin1String("./")) ||
                      port.startsWith(QLatin1String("../"));
    // A terminal by the device it opens: a second node of it, or a bind mount, is the same line.
    return tmx9::fileIdentity(path ? port : QStringLiteral("/dev/") + port).key;
#endif
}

QString fileIdentity(const QString &path)
{
    return tmx9::fileIdentity(path).key;
}

bool identifyPorts(Options *options, QString *error)
{
    // Cleared first, so a second call rebuilds the list instead of appending to it and reporting
    // every port as given twice.
    options->portIds.clear();
    for (const QString &port : qAsConst(options->ports)) {
        if (port.isEmpty()) {
            *error = QStringLiteral("--port: empty port name");
            return false;
        }
        const QString id = portIdentity(port);
        // portIds grows in step with ports, so an index found here also picks out the spelling
        // first given in ports.
        const int earlier = options->portIds.indexOf(id);
        // For example, "--port ttyUSB0 --port /dev/ttyUSB0" yields one identity; because the
        // spellings differ, the message names both of them.
        if (earlier >= 0) {
            *error =
                port == options->ports.at(earlier)
                    ? QStringLiteral("--port %1 is given twice").arg(tmx9::printable(port))
                    : QStringLiteral("--port %1 is given twice (also as %2)")
                          .arg(tmx9::printable(port), tmx9::printable(options->ports.at(earlier)));
            return false;
        }
        options->portIds << id;
    }
    return true;
}

bool checkOutputs(const Options &options, QString *error)
{
    struct Named
    {
        QString what;
        QString path;
        QString id;
    };
    // Ports enter through options.portIds, so a port is missed here unless identifyPorts has
    // already run.
    QVector<Named> inputs;
    if (!options.profilePath.isEmpty())
        inputs.append({QStringLiteral("the profile"), options.profilePath,
                       fileIdentity(options.profilePath)});
    if (!options.fromTrace.isEmpty())
        inputs.append({QStringLiteral("the log to read (--from-trace)"), options.fromTrace,
                       fileIdentity(options.fromTrace)});
    for (int i = 0; i < options.portIds.size(); ++i)
        inputs.append(
            {QStringLiteral("a port (--port)"), options.ports.at(i), options.portIds.at(i)});
    QVector<Named> outputs;
    // --trace is checked before --out, so --out is compared against the inputs and also against
    // --trace; naming one path for both outputs is rejected at --out.
    for (const auto &[option, path] :
         {std::pair{"--trace", options.tracePath}, std::pair{"--out", options.outPath}}) {
        if (path.isEmpty())
            continue;
        const Named output{QLatin1String(option), path, fileIdentity(path)};
        for (const Named &named : qAsConst(inputs) + outputs) {
            if (named.id == output.id) {
                *error = QStringLiteral("%1 %2 is also %3: it would be written over")
                             .arg(output.what, tmx9::printable(path), named.what);
                return false;
            }
        }
        // An output joins the list only after passing every check, so the next output is compared
        // against it too.
        outputs.append({QLatin1String(option), path, output.id});
    }
    return true;
}

} // namespace tmx9ctl
