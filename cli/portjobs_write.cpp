// The write path, shared by write and default: keep what the radio holds, write, verify, and a
// new serial rate last.
#include "portjobs.h"

#include "backup.h"
#include "messages.h"
#include "radiolink.h"
#include "registers.h"
#include "settings.h"
#include "trace.h"

#include <algorithm>

namespace tmx9ctl {

namespace {

// The plans' own spacing, before a read-back.
constexpr int kVerifyPauseMs = tmx9::kFrameSpacingMs;

// The status of a step cut short by a stop request; writeOne says where the radio was left.
constexpr int kStopped = -1;

// How far the write got, for a write that stops before its end.
struct Progress
{
    QString backup; // the backup's path; empty without one
    bool touched = false;
    QString plan;      // the plan that ran last: "the write", ...
    int sent = 0;      // its frames that went out
    int frames = 0;    // of so many
    bool last = false; // it is the write's last plan
    PortResult facts;  // acknowledged, verified, the rate, the differences: all but the outcome
};

// Where a write's step leaves its facts: the comparison of a read-back at `baud`.
void noteReadBack(Progress *progress, const tmx9::Comparison &comparison, int baud)
{
    progress->facts.differences = comparison.fields;
    progress->facts.unchecked = comparison.unchecked;
    progress->facts.verified = comparison.fields.isEmpty();
    progress->facts.baud = baud;
}

// What the radio may hold now, and how to put back what it held.
QString backupNote(const Progress &progress)
{
    if (progress.backup.isEmpty())
        return QStringLiteral("no backup was kept (--no-backup)");
    return QStringLiteral("the backup %1 holds what it held before (tmx9ctl write %1 puts it back)")
        .arg(tmx9::printable(progress.backup));
}

QString afterFrames(const Progress &progress)
{
    return QStringLiteral("after frame %1 of %2 of %3")
        .arg(progress.sent)
        .arg(progress.frames)
        .arg(progress.plan);
}

// The line of a radio whose write a stop request cut short.
QString interruptedMessage(const Progress &progress)
{
    if (!progress.touched)
        return QStringLiteral("interrupted before the write: the radio is untouched") +
               (progress.backup.isEmpty()
                    ? QString()
                    : QStringLiteral("; backup saved to %1").arg(tmx9::printable(progress.backup)));
    if (progress.last && progress.sent == progress.frames)
        return QStringLiteral("interrupted %1, before the read-back: the write was sent whole, "
                              "not verified; %2")
            .arg(afterFrames(progress), backupNote(progress));
    return QStringLiteral("interrupted %1: part-written, the radio may hold part of the write; %2")
        .arg(afterFrames(progress), backupNote(progress));
}

QString verifiedMessage(const tmx9::Comparison &comparison, const QString &rate = {})
{
    QString message = QStringLiteral("written, acknowledged and verified");
    if (!rate.isEmpty())
        message += QStringLiteral("; ") + rate;
    return message + tmx9::uncheckedNote(comparison);
}

// Step: what the radio holds now, saved as a profile before the first byte of the write goes to
// it. The failure that must stop the write, or nullopt with the backup's path.
std::optional<Outcome> keepBackup(const Options &options, RadioLink &link, Trace &trace,
                                  const QString &tag, const std::optional<Found> &found,
                                  QString *saved)
{
    std::optional<tmx9::Configuration> configuration;
    QString problem;
    // A search for the rate already read the radio.
    if (found && found->channelTable)
        configuration =
            tmx9::decodeConfiguration(found->parameters, *found->channelTable, &problem);
    if (!configuration) {
        ReadResult result = readBack(link, tmx9::kReadTimeoutMs);
        if (!result.configuration) {
            if (result.outcome.status == PortUnavailable)
                return result.outcome;
            return Outcome{BackupFailed,
                           QStringLiteral("cannot read the radio before writing, so what it holds "
                                          "would be lost unseen: %1; nothing was sent to it "
                                          "(--no-backup writes without a backup)")
                               .arg(result.outcome.message)};
        }
        configuration = std::move(result.configuration);
    }
    const QStringList wrong = tmx9::unrestorable(*configuration);
    if (!wrong.isEmpty())
        return Outcome{BackupFailed,
                       QStringLiteral("the read before writing gave what could not be written "
                                      "back, so it would be no backup: %1; nothing was sent to it "
                                      "(check the line and the radio; --no-backup writes without "
                                      "a backup)")
                           .arg(wrong.join(QStringLiteral("; ")))};
    QString error;
    const QString folder =
        options.backupDir.isEmpty() ? tmx9::defaultBackupFolder(&error) : options.backupDir;
    std::optional<QString> path;
    if (!folder.isEmpty())
        path = tmx9::saveBackup(folder, *configuration, QDateTime::currentDateTimeUtc(),
                                {options.profilePath}, &error);
    if (!path)
        return Outcome{BackupFailed,
                       QStringLiteral("cannot keep a backup of what the radio holds (%1); nothing "
                                      "was sent to it: choose another folder with --backup-dir, "
                                      "or write without a backup with --no-backup")
                           .arg(error)};
    trace.note(QStringLiteral("backup saved to %1").arg(*path), tag);
    *saved = *path;
    return std::nullopt;
}

// Step: runs a plan and checks that the radio acknowledged it. Like the window: one
// acknowledgement during the plan is the radio's yes; which frame it answers cannot be told, and
// the read-back is the real check.
std::optional<Outcome> writePass(RadioLink &link, const tmx9::TransmissionPlan &plan,
                                 const QString &name, bool last, Progress *progress)
{
    if (link.stopped())
        return Outcome{kStopped, {}};
    int sent = 0;
    const int acknowledgements = link.runPlan(plan, &sent);
    if (sent > 0 || !link.stopped()) {
        int frames = 0;
        for (const tmx9::PlanStep &step : plan)
            frames += step.bytes.isEmpty() ? 0 : 1;
        progress->touched = true;
        progress->plan = name;
        progress->sent = sent;
        progress->frames = frames;
        progress->last = last;
    }
    if (link.stopped())
        return Outcome{kStopped, {}};
    if (link.isLost())
        return Outcome{PortUnavailable,
                       cutShortMessage(link, afterFrames(*progress), backupNote(*progress))};
    if (acknowledgements == 0)
        return Outcome{NotAcknowledged,
                       QStringLiteral("the radio did not acknowledge the write: check that it is "
                                      "on and connected, and the baud rate (--baud, now %1); what "
                                      "it holds now is unknown (tmx9ctl read shows it)")
                           .arg(link.baud())};
    progress->facts.acknowledged = true;
    return std::nullopt;
}

// Step: the read-back at the link's rate, compared with what was written. The failure, or
// nullopt with `comparison` holding what could not be checked.
std::optional<Outcome> verifyPass(RadioLink &link, const tmx9::RadioSettings &written,
                                  const QString &note, tmx9::Comparison *comparison,
                                  Progress *progress)
{
    if (link.stopped())
        return Outcome{kStopped, {}};
    const ReadResult result = readBack(link, tmx9::kReadTimeoutMs);
    if (!result.configuration)
        return Outcome{result.outcome.status,
                       QStringLiteral("written and acknowledged, but the read-back failed: ") +
                           result.outcome.message + note};
    *comparison = tmx9::compareConfiguration(written, *result.configuration);
    noteReadBack(progress, *comparison, link.baud());
    if (!comparison->differences.isEmpty())
        return Outcome{VerifyMismatch,
                       QStringLiteral("written and acknowledged, but the radio reports "
                                      "otherwise: ") +
                           comparison->differences.join(QStringLiteral("; ")) + note +
                           QStringLiteral("; write again, or check the radio")};
    return std::nullopt;
}

// Step: switches the port to `rate` and reads back there. nullopt when the port cannot switch,
// with `failure` saying so.
std::optional<ReadResult> readBackAt(RadioLink &link, int rate, Outcome *failure)
{
    if (link.stopped()) {
        *failure = {kStopped, {}};
        return std::nullopt;
    }
    QString error;
    if (!link.setBaud(rate, &error)) {
        *failure = {PortUnavailable, QStringLiteral("written and acknowledged, but the port cannot "
                                                    "switch to %1 baud to verify: %2")
                                         .arg(rate)
                                         .arg(error)};
        return std::nullopt;
    }
    return readBack(link, tmx9::kReadTimeoutMs);
}

// Step: the read-back after the new rate was sent: at the new rate, and at the old one when the
// radio gave no usable answer there (it may take the new rate only when restarted).
Outcome verifyNewRate(RadioLink &link, Trace &trace, const QString &tag,
                      const tmx9::RadioSettings &expected, int oldBaud, Progress *progress)
{
    const int newBaud = (expected.*tmx9::lineRateSetting().member).toInt();
    link.wait(kVerifyPauseMs);
    Outcome failure;
    int speaks = newBaud;
    auto result = readBackAt(link, newBaud, &failure);
    if (!result)
        return failure;
    const int status = result->outcome.status;
    if (!result->configuration && (status == NoAnswer || status == Undecodable)) {
        trace.note(
            QStringLiteral("no usable answer at %1 baud; verifying at the old rate").arg(newBaud),
            tag);
        speaks = oldBaud;
        if (!(result = readBackAt(link, oldBaud, &failure)))
            return failure;
    }
    if (!result->configuration) {
        QString message = QStringLiteral("written and acknowledged, but the read-back failed: ") +
                          result->outcome.message;
        if (speaks != newBaud)
            message += QStringLiteral("; it did not answer at the new rate, %1 baud, either; "
                                      "tmx9ctl detect looks for it at every rate")
                           .arg(newBaud);
        return {result->outcome.status, message};
    }
    const tmx9::Comparison comparison =
        tmx9::compareConfiguration(expected, *result->configuration);
    noteReadBack(progress, comparison, speaks);
    if (!comparison.differences.isEmpty())
        return {
            VerifyMismatch,
            QStringLiteral("written and acknowledged, but the radio reports otherwise: ") +
                comparison.differences.join(QStringLiteral("; ")) +
                QStringLiteral("; it speaks %1 baud: write again, or check the radio").arg(speaks)};
    return {
        Success,
        verifiedMessage(comparison, speaks == newBaud
                                        ? QStringLiteral("the radio now speaks %1 baud").arg(speaks)
                                        : QStringLiteral("the radio holds %1 baud but "
                                                         "still speaks %2 (it may "
                                                         "take the new rate when "
                                                         "restarted)")
                                              .arg(newBaud)
                                              .arg(speaks))};
}

// The whole write at the rate the radio speaks, which it keeps.
Outcome writeAtOneRate(const Options &options, RadioLink &link, const WriteJob &job,
                       Progress *progress)
{
    if (const auto failure = writePass(link, job.plan, QStringLiteral("the write"), true, progress))
        return *failure;
    if (!options.verify)
        return {Success, QStringLiteral("written and acknowledged; not verified (--no-verify)")};
    link.wait(kVerifyPauseMs);
    tmx9::Comparison comparison;
    if (const auto failure = verifyPass(link, job.expected, {}, &comparison, progress))
        return *failure;
    return {Success, verifiedMessage(comparison)};
}

// A radio may take a new serial rate as soon as it acknowledges the parameter frame that carries
// it, and hear the rest of the write as noise. So the whole write goes first with the rate it
// speaks now, and is verified; then the parameter frame alone with the new rate.
Outcome writeNewRate(const Options &options, RadioLink &link, Trace &trace, const QString &tag,
                     const WriteJob &job, const tmx9::RateChangePasses &passes, Progress *progress)
{
    const int present = link.baud();
    const int newBaud = (job.expected.*tmx9::lineRateSetting().member).toInt();
    tmx9::RadioSettings first = job.expected;
    first.*tmx9::lineRateSetting().member = QString::number(present);
    trace.note(QStringLiteral("first pass: the whole write with the present serial rate, %1 baud")
                   .arg(present),
               tag);
    if (const auto failure =
            writePass(link, passes.keepRate,
                      QStringLiteral("the first pass (the whole write at %1 baud; its new serial "
                                     "rate, %2 baud, not sent)")
                          .arg(present)
                          .arg(newBaud),
                      false, progress))
        return *failure;
    link.wait(kVerifyPauseMs);
    if (options.verify) {
        // Until the second pass, the radio speaks the rate it spoke.
        const QString notSent =
            QStringLiteral("; its new serial rate was not sent, it still speaks %1 baud")
                .arg(present);
        tmx9::Comparison comparison;
        if (const auto failure = verifyPass(link, first, notSent, &comparison, progress))
            return *failure;
        progress->facts.verified = false; // until the new rate is read back
    }

    trace.note(QStringLiteral("second pass: the parameter frame with the new serial rate, %1 baud")
                   .arg(newBaud),
               tag);
    if (link.stopped())
        return {kStopped, {}};
    int sent = 0;
    const int acknowledgements = link.runPlan(passes.newRate, &sent);
    progress->touched = true;
    progress->plan = QStringLiteral("the second pass (the new serial rate, %1 baud)").arg(newBaud);
    progress->sent = sent;
    progress->frames =
        int(std::count_if(passes.newRate.begin(), passes.newRate.end(),
                          [](const tmx9::PlanStep &step) { return !step.bytes.isEmpty(); }));
    progress->last = true;
    progress->facts.baud = 0; // it may have switched: only a read-back tells
    if (link.stopped())
        return {kStopped, {}};
    if (link.isLost())
        return {PortUnavailable,
                cutShortMessage(link, afterFrames(*progress), backupNote(*progress))};
    trace.note(QStringLiteral("acknowledgements of the new serial rate: %1").arg(acknowledgements),
               tag);
    // A radio that switches before it acknowledges is heard as noise: with a read-back to come,
    // that decides.
    if (options.verify)
        return verifyNewRate(link, trace, tag, job.expected, present, progress);
    if (acknowledgements == 0)
        return {NotAcknowledged, QStringLiteral("written and acknowledged at %1 baud, but the new "
                                                "serial rate, %2, was not acknowledged: tmx9ctl "
                                                "detect finds the rate it speaks")
                                     .arg(present)
                                     .arg(newBaud)};
    return {Success, QStringLiteral("written and acknowledged; not verified (--no-verify); its "
                                    "serial baud rate is now set to %1")
                         .arg(newBaud)};
}

} // namespace

PortResult writeOne(const Options &options, Trace &trace, const QString &port, const QString &tag,
                    const WriteJob &job, const WriteHooks &hooks)
{
    trace.note(QStringLiteral("%1 %2").arg(options.command, port), tag);
    RadioLink link(trace, tag);
    link.setStopFlag(hooks.stop);
    Progress progress;
    // A stop overrides what a step it cut short made of its missing answers.
    const auto stopped = [&](Outcome outcome) {
        PortResult result = progress.facts;
        result.backupFile = progress.backup;
        result.outcome = outcome;
        if (link.stopped() && outcome.status != Success) {
            trace.note(QStringLiteral("stopped: %1").arg(interruptedMessage(progress)), tag);
            result.outcome.message = interruptedMessage(progress);
            result.interrupted = true;
        }
        return result;
    };
    std::optional<Found> found;
    if (const auto failure = connectRadio(options, link, port, &found))
        return stopped(*failure);
    if (options.backup) {
        if (const auto failure = keepBackup(options, link, trace, tag, found, &progress.backup))
            return stopped(*failure);
        progress.facts.baud = link.baud(); // it answered there
        if (hooks.backupSaved)
            hooks.backupSaved(QStringLiteral("backup saved to %1").arg(progress.backup));
    }
    const QString present = QString::number(link.baud());
    const tmx9::RateChangePasses passes =
        job.expected.*tmx9::lineRateSetting().member == present
            ? tmx9::RateChangePasses()
            : tmx9::rateChangePasses(job.plan, job.expected, present);
    return stopped(passes.keepRate.isEmpty()
                       ? writeAtOneRate(options, link, job, &progress)
                       : writeNewRate(options, link, trace, tag, job, passes, &progress));
}

PortJob writeJob(const Options &options, Trace &trace, const WriteJob &job, PostLine post,
                 const std::atomic<bool> &stop)
{
    return [&options, &trace, &job, post = std::move(post), &stop](const QString &port,
                                                                   const QString &tag) {
        const auto backupSaved = [&post, &port](const QString &line) { post(port, line); };
        return writeOne(options, trace, port, tag, job, {backupSaved, &stop});
    };
}

} // namespace tmx9ctl
