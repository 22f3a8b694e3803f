// The commands that write: write and default.
#include "commands.h"

#include "cappedfile.h"
#include "fleet.h"
#include "jsonresults.h"
#include "messages.h"
#include "profile.h"
#include "trace.h"

namespace tmx9ctl {

namespace {

int writeAll(const Options &options, Reporter &reporter, const WriteJob &job)
{
    // The warning is printed before any port's work starts.
    if (!options.backup)
        reporter.problem(QStringLiteral("no backup (--no-backup): what the radios hold now is "
                                        "written over unseen"));
    // With --json, each port adds one object to this document, and it is printed once after every
    // port is reported.
    std::optional<JsonResults> document;
    if (options.json) {
        document.emplace(options.command);
        reporter.keepOutputForDocument();
    }
    // Made before the ports run, so that a signal during the run is caught; when it goes out of
    // scope on return, the signals' earlier actions are restored.
    Interruption interruption(reporter.trace());
    // Each backup's line the moment it is saved, whatever the other ports are doing: it is what
    // puts a radio back should the run end early.
    PortLines lines([&](const QString &port, const QString &line) { reporter.result(port, line); });
    // The port jobs get this post function, never the reporter: posted lines reach the reporter on
    // this thread through PortLines.
    const PostLine post = [&lines](const QString &port, const QString &line) {
        lines.post(port, line);
    };
    forEachPort(
        options.ports, writeJob(options, reporter.trace(), job, post, interruption.requested()),
        [&](const QString &port, const PortResult &result) {
            lines.drain(); // its backup's line before its result
            // An interrupted port keeps its message but takes the signal's status, 128 plus its
            // number: 130 after Ctrl-C.
            const Outcome outcome = result.interrupted
                                        ? Outcome{interruption.status(), result.outcome.message}
                                        : result.outcome;
            if (outcome.status == Success)
                reporter.result(port, outcome.message);
            else
                reporter.fail(port, outcome);
            if (document)
                addWriteFacts(document->add(port, outcome), result);
        },
        startThread, &interruption);
    // Shows lines posted after the last report, whose queued drains no event loop would run now.
    lines.drain();
    if (document)
        document->print(reporter.out());
    // After a signal, the command ends with 128 plus the signal's number, whatever the ports
    // reported, and notes the signal in the trace once.
    if (!interruption.isRequested())
        return reporter.status();
    interruption.note();
    return interruption.status();
}

} // namespace

// Returns nullopt when the profile is read and valid and `settings` is filled; otherwise
// InvalidProfile, with every problem printed and `consequence` ending the summary line.
std::optional<int> loadProfile(const Options &options, Reporter &reporter,
                               tmx9::RadioSettings *settings, const char *consequence)
{
    const QString path = tmx9::printable(options.profilePath);
    QString error;
    // When the read fails, `error` holds the reason that is printed next.
    const auto json = tmx9::readCappedFile(options.profilePath, tmx9::kMaxProfileBytes, &error);
    if (!json) {
        reporter.err() << path << ": cannot read the profile: " << error << "; " << consequence
                       << '\n';
        reporter.err().flush();
        return InvalidProfile;
    }
    const QStringList problems = tmx9::readProfile(*json, settings);
    if (problems.isEmpty())
        return std::nullopt;
    for (const QString &problem : problems)
        reporter.err() << path << ": " << problem << '\n';
    // Three problems, for example, end with "path: 3 problems; " followed by the consequence.
    reporter.err() << path << ": " << problems.size()
                   << (problems.size() == 1 ? " problem" : " problems") << "; " << consequence
                   << '\n';
    reporter.err().flush();
    // This trace note is made only for a profile that was read but refused, not for one that could
    // not be read.
    reporter.trace().note(QStringLiteral("profile %1 refused; nothing sent").arg(path));
    return InvalidProfile;
}

int writeCommand(const Options &options, Reporter &reporter)
{
    tmx9::RadioSettings settings;
    // An engaged optional means the profile was refused: the command returns its status and builds
    // no plan.
    if (const auto status =
            loadProfile(options, reporter, &settings, "nothing was sent to any radio"))
        return *status;
    return writeAll(options, reporter, {tmx9::writeConfigPlan(settings), settings});
}

int defaultCommand(const Options &options, Reporter &reporter)
{
    // Takes no profile: both the plan and the settings are the built-in defaults.
    return writeAll(options, reporter, {tmx9::writeDefaultPlan(), tmx9::defaultSettings()});
}

} // namespace tmx9ctl
