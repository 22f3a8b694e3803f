#pragma once

#include "portjobs.h"

#include <QMutex>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>
#include <atomic>
#include <functional>
#include <memory>

class QThread;

namespace tmx9ctl {

using PortReport = std::function<void(const QString &port, const PortResult &result)>;
// Starts a port's thread; false if the system refused it.
using ThreadStart = std::function<bool(QThread &thread)>;

// Starts a port's thread with a small stack; false when the system refused it.
bool startThread(QThread &thread);

class Trace;

// Ctrl-C (SIGINT) or SIGTERM while radios are written. While one of these lives, the first such
// signal sets requested(): every port's work then sends no new frame and says where it left its
// radio, and the command ends with status(). The handler only sets the flag (and, on Unix, wakes
// the thread that made this through a pipe); it also puts both signals back to their default
// action, so that a second one ends the program at once. A signal that was ignored when this was
// made stays ignored. One at a time, on the command's thread.
class Interruption
{
public:
    explicit Interruption(Trace &trace);
    ~Interruption();
    Interruption(const Interruption &) = delete;
    Interruption &operator=(const Interruption &) = delete;

    // Safe to read from any thread.
    const std::atomic<bool> &requested() const;
    bool isRequested() const { return requested().load(); }
    // SIGINT or SIGTERM once requested, else 0; status() is 128 plus it, as a shell reports a
    // program that a signal ended.
    int signal() const;
    int status() const { return 128 + signal(); }

    // Notes the signal in the trace, once: the handler cannot.
    void note();
    // Called on this object's thread soon after the signal (on Unix), to wake waits elsewhere.
    void setWake(std::function<void()> wake) { wake_ = std::move(wake); }

private:
    void noticed();

    Trace &trace_;
    std::function<void()> wake_;
    std::unique_ptr<QObject> notifier_;
    bool noted_ = false;
};

// Lines a port's work has for the output while it runs (its backup, once saved), posted from the
// port's own thread: `show` gets them on the thread that made this, in the order posted, as soon as
// that thread serves its events (the fleet's loop and a lone port's waits both do) or calls
// drain(). So the work gets post(), never the Reporter. Lines of several ports come as they are
// posted, not in port order.
class PortLines
{
public:
    using Show = std::function<void(const QString &port, const QString &line)>;
    explicit PortLines(Show show) : show_(std::move(show)) {}

    void post(const QString &port, const QString &line); // from any thread
    void drain();                                        // on the thread that made this

private:
    const Show show_;
    QObject context_; // lives on the thread that made this: posted drains run there
    QMutex mutex_;
    QVector<QPair<QString, QString>> waiting_;
};

// Runs `job` for every port and calls `report` for each result, on the calling thread, in the
// order of `ports`. One port runs on the calling thread; several run at the same time, one thread
// each, because a link's waits block its thread (they run a nested event loop), and one port's
// waits must not stretch another's. Under an address-space limit only as many start at once as
// fit in half of what is left. A port whose thread the system refuses waits for a running one to
// end and is tried again; it fails only when none runs (nothing was sent to it). The calling
// thread meanwhile runs its event loop and reports each port as soon as every port before it is
// done. `tag` is empty for a lone port, else the port itself, to mark its lines in the
// shared trace. After `interruption` (if any) is requested, no further port starts (each is
// reported interrupted and untouched), and the running ports' waits are woken to see it.
void forEachPort(const QStringList &ports, const PortJob &job, const PortReport &report,
                 const ThreadStart &start = startThread, Interruption *interruption = nullptr);

} // namespace tmx9ctl
