#pragma once

#include "exitstatus.h"

#include <QString>
#include <QTextStream>

namespace tmx9ctl {

class Trace;

// The output and the exit status of a run. Only the thread that runs the command may use it:
// the work of each port, which may run on a thread of its own, gets the trace but never this.
class Reporter
{
public:
    Reporter(QTextStream &out, QTextStream &err, Trace &trace) : out_(out), err_(err), trace_(trace)
    {
    }

    QTextStream &out() { return out_; }
    QTextStream &err() { return err_; }
    Trace &trace() { return trace_; }

    // "PORT: text" on standard output; on standard error once standard output is kept for a
    // document (--json).
    void result(const QString &port, const QString &text);
    void keepOutputForDocument() { resultsOnErr_ = true; }
    // "PORT: message" on standard error, and the status if it is the first failure.
    void fail(const QString &port, const Outcome &outcome);
    // The status of a port whose failure lines are already written.
    void failed(const QString &port, int status);
    // "tmx9ctl: text" on standard error, for a failure that is no port's.
    void problem(const QString &text);

    int status() const { return status_; }

private:
    QTextStream &out_;
    QTextStream &err_;
    Trace &trace_;
    int status_ = Success;
    bool resultsOnErr_ = false;
};

} // namespace tmx9ctl
