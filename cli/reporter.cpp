/*
 * Writes each port's results and failures to the output and error streams, and keeps the run's
 * exit status, which the first failure sets.
 */
#include "reporter.h"

#include "messages.h"
#include "trace.h"

namespace tmx9ctl {

void Reporter::result(const QString &port, const QString &text)
{
    QTextStream &stream = resultsOnErr_ ? err_ : out_;
    stream << tmx9::printable(port) << ": " << text << '\n';
    stream.flush();
}

void Reporter::fail(const QString &port, const Outcome &outcome)
{
    err_ << tmx9::printable(port) << ": " << outcome.message << '\n';
    failed(port, outcome.status);
}

void Reporter::failed(const QString &port, int status)
{
    // Failure lines written by fail or by the caller are flushed here, since neither of them
    // flushes on its own.
    err_.flush();
    trace_.note(QStringLiteral("%1: exit status %2").arg(port).arg(status));
    if (status_ == Success)
        status_ = status; // the first failure decides
}

void Reporter::problem(const QString &text)
{
    err_ << "tmx9ctl: " << text << '\n';
    err_.flush();
}

} // namespace tmx9ctl
