/*
 * Turns exit statuses into the single words used in --json output, and gives the --help text that
 * lists each status with its meaning.
 */
#include "exitstatus.h"

namespace tmx9ctl {

QString statusWord(int status)
{
    switch (status) {
    case Success:
        return QStringLiteral("success");
    case UsageError:
        return QStringLiteral("usage");
    case InvalidProfile:
        return QStringLiteral("invalid-profile");
    case PortUnavailable:
        return QStringLiteral("port-unavailable");
    case NoAnswer:
        return QStringLiteral("no-answer");
    case Undecodable:
        return QStringLiteral("undecodable");
    case NotAcknowledged:
        return QStringLiteral("not-acknowledged");
    case VerifyMismatch:
        return QStringLiteral("differs");
    case BackupFailed:
        return QStringLiteral("backup-failed");
    // Statuses from a signal are 128 plus the signal's number, as Interruption::status() gives
    // them: 130 for SIGINT (2) and 143 for SIGTERM (15).
    case 128 + 2:
        return QStringLiteral("interrupted"); // SIGINT
    case 128 + 15:
        return QStringLiteral("terminated"); // SIGTERM
    }
    // Any other number falls back to "failed", for example 128 plus some other signal.
    return QStringLiteral("failed");
}

QString exitStatusHelp()
{
    // These numbers repeat the ExitStatus values, so a change there also needs its line here.
    return QStringLiteral(
        "  0  success: every radio read, or written and acknowledged (and verified)\n"
        "  1  usage: bad command line, a trace or output file not writable, or no memory\n"
        "  2  the profile or trace cannot be read or is invalid; nothing was sent\n"
        "  3  a port cannot be opened, or failed during the exchange\n"
        "  4  a radio did not answer within 3000 ms; detect, --baud auto: at no rate\n"
        "  5  a radio's answer cannot be decoded\n"
        "  6  a radio did not acknowledge the write\n"
        "  7  a radio differs from the write it acknowledged, or (check) from the profile\n"
        "  8  a radio could not be read or backed up before the write; nothing was sent to it\n"
        "130  interrupted (Ctrl-C, SIGINT) during a write: no frame was started after it\n"
        "143  stopped by SIGTERM during a write, likewise\n"
        "With several ports, the status is that of the first radio that failed.\n");
}

} // namespace tmx9ctl
