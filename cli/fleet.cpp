#include "fleet.h"

#include "trace.h"

#include <QAbstractEventDispatcher>
#include <QEventLoop>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <vector>

#ifdef Q_OS_UNIX
#include <QSocketNotifier>
#include <cerrno>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>
#endif
#ifdef Q_OS_LINUX
#include <QFile>
#endif
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace tmx9ctl {

namespace {

// What the handlers set: plain lock-free atomics, the only shared state a handler may touch.
std::atomic<bool> stopRequested{false};
std::atomic<int> stopSignal{0};
static_assert(std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free,
              "a signal handler may only set lock-free atomics");

#ifdef Q_OS_UNIX
int wakePipe[2] = {-1, -1};
struct sigaction previousInt;
struct sigaction previousTerm;
bool handlingInt = false;
bool handlingTerm = false;

extern "C" void onStopSignal(int signo)
{
    const int savedErrno = errno;
    // Any further signal takes the default action and ends the program at once.
    struct sigaction byDefault = {};
    byDefault.sa_handler = SIG_DFL;
    sigemptyset(&byDefault.sa_mask);
    sigaction(SIGINT, &byDefault, nullptr);
    sigaction(SIGTERM, &byDefault, nullptr);
    int none = 0;
    stopSignal.compare_exchange_strong(none, signo);
    stopRequested = true;
    const char byte = 1;
    if (write(wakePipe[1], &byte, 1) < 0) {
        // The pipe is full: a wake is already waiting.
    }
    errno = savedErrno;
}

// Installs the handler for `signo` unless the signal is ignored (a program started in the
// background of a script): true when installed, with the old action in `previous`.
bool handle(int signo, struct sigaction *previous)
{
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    sigaddset(&action.sa_mask, SIGINT);
    sigaddset(&action.sa_mask, SIGTERM);
    action.sa_flags = SA_RESTART;
    if (sigaction(signo, nullptr, previous) != 0 || previous->sa_handler == SIG_IGN)
        return false;
    return sigaction(signo, &action, nullptr) == 0;
}
#endif

#ifdef Q_OS_WIN
BOOL WINAPI onConsoleEvent(DWORD event)
{
    if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT)
        return FALSE;
    if (stopRequested.exchange(true))
        return FALSE; // the second: the default handler ends the program
    stopSignal = event == CTRL_C_EVENT ? SIGINT : SIGTERM;
    return TRUE;
}
#endif

QtMessageHandler previousHandler = nullptr;

// Qt warns of every thread the system refuses; the port's own failure line says it once.
void withoutThreadWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (!text.startsWith(QLatin1String("QThread::start: Thread creation error")))
        previousHandler(type, context, text);
}

// The event dispatchers of the port threads that run a job now: a thread blocked in a wait wakes
// only for an event of its own. Each thread adds its own while its dispatcher surely lives.
class Waking
{
public:
    explicit Waking(int count) : dispatchers_(count, nullptr) {}
    void add(int i)
    {
        const QMutexLocker lock(&mutex_);
        dispatchers_[i] = QAbstractEventDispatcher::instance();
    }
    void remove(int i)
    {
        const QMutexLocker lock(&mutex_);
        dispatchers_[i] = nullptr;
    }
    void wakeAll()
    {
        const QMutexLocker lock(&mutex_);
        for (QAbstractEventDispatcher *dispatcher : dispatchers_) {
            if (dispatcher)
                dispatcher->wakeUp();
        }
    }

private:
    QMutex mutex_;
    std::vector<QAbstractEventDispatcher *> dispatchers_;
};

// What one port's thread takes of the address space: its stack, and what its link allocates.
constexpr qint64 kBytesPerPortThread = 2 << 20;

// Under an address-space limit (ulimit -v), as many port threads at once as fit in half of what
// is left: Qt does not survive an allocation that fails inside it, so the run must never reach
// the limit, however many ports it has. Without one, every port may run at once; a thread the
// system refuses then waits for another to end.
int portThreadLimit(int ports)
{
#ifdef Q_OS_LINUX
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY)
        return ports;
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return ports;
    const qint64 used = statm.readLine(64).split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
    const qint64 left = qint64(limit.rlim_cur) - used;
    return int(std::clamp<qint64>(left / 2 / kBytesPerPortThread, 1, std::max(ports, 1)));
#else
    return ports;
#endif
}

} // namespace

bool startThread(QThread &thread)
{
    // A port's work needs little stack: the size every Windows thread gets, not Linux's 8 MiB,
    // so that many ports under a memory limit fail to start rather than exhaust the heap.
    thread.setStackSize(1024 * 1024);
    thread.start();
    // A thread the system refused (out of memory or of threads) neither runs nor finishes.
    return thread.isRunning() || thread.isFinished();
}

Interruption::Interruption(Trace &trace) : trace_(trace)
{
    stopRequested = false;
    stopSignal = 0;
#ifdef Q_OS_UNIX
    if (pipe(wakePipe) != 0) {
        wakePipe[0] = wakePipe[1] = -1;
        return; // without a wake there is no stop: signals keep their default action
    }
    for (const int fd : wakePipe) {
        fcntl(fd, F_SETFD, FD_CLOEXEC);
        fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    auto *notifier = new QSocketNotifier(wakePipe[0], QSocketNotifier::Read);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [this] { noticed(); });
    notifier_.reset(notifier);
    handlingInt = handle(SIGINT, &previousInt);
    handlingTerm = handle(SIGTERM, &previousTerm);
#endif
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(onConsoleEvent, TRUE);
#endif
}

Interruption::~Interruption()
{
#ifdef Q_OS_UNIX
    // The old actions back first, so that no handler writes to a closed pipe.
    if (handlingInt)
        sigaction(SIGINT, &previousInt, nullptr);
    if (handlingTerm)
        sigaction(SIGTERM, &previousTerm, nullptr);
    handlingInt = handlingTerm = false;
    notifier_.reset();
    for (int &fd : wakePipe) {
        if (fd >= 0)
            close(fd);
        fd = -1;
    }
#endif
#ifdef Q_OS_WIN
    SetConsoleCtrlHandler(onConsoleEvent, FALSE);
#endif
}

const std::atomic<bool> &Interruption::requested() const
{
    return stopRequested;
}

int Interruption::signal() const
{
    return stopRequested ? stopSignal.load() : 0;
}

void Interruption::note()
{
    if (noted_ || !isRequested())
        return;
    noted_ = true;
    trace_.note(
        QStringLiteral("%1: no new frame goes out; a second signal ends at once")
            .arg(signal() == SIGINT ? QStringLiteral("SIGINT") : QStringLiteral("SIGTERM")));
}

void Interruption::noticed()
{
#ifdef Q_OS_UNIX
    char bytes[16];
    while (read(wakePipe[0], bytes, sizeof bytes) > 0) {
    }
#endif
    note();
    if (wake_)
        wake_();
}

void PortLines::post(const QString &port, const QString &line)
{
    {
        const QMutexLocker lock(&mutex_);
        waiting_.append({port, line});
    }
    QMetaObject::invokeMethod(
        &context_, [this] { drain(); }, Qt::QueuedConnection);
}

void PortLines::drain()
{
    QVector<QPair<QString, QString>> lines;
    {
        const QMutexLocker lock(&mutex_);
        lines.swap(waiting_);
    }
    for (const auto &line : lines)
        show_(line.first, line.second);
}

void forEachPort(const QStringList &ports, const PortJob &job, const PortReport &report,
                 const ThreadStart &start, Interruption *interruption)
{
    if (ports.size() == 1) {
        report(ports.constFirst(), job(ports.constFirst(), QString()));
        return;
    }
    const int count = ports.size();
    std::vector<PortResult> results(count);
    std::vector<bool> done(count, false);
    std::vector<std::unique_ptr<QThread>> threads;
    Waking waking(count);
    int reported = 0;
    int started = 0;
    int running = 0;
    QEventLoop loop;
    const auto finish = [&](int i) {
        done[i] = true;
        while (reported < count && done[reported]) {
            report(ports[reported], results[reported]);
            ++reported;
        }
        if (reported == count)
            loop.quit();
    };
    const int atOnce = portThreadLimit(count);
    std::function<void()> startMore = [&] {
        while (started < count && running < atOnce) {
            const int i = started;
            if (interruption && interruption->isRequested()) {
                ++started;
                results[i].interrupted = true;
                results[i].outcome.message =
                    QStringLiteral("interrupted before its turn: the radio is untouched");
                finish(i);
                continue;
            }
            threads.emplace_back(QThread::create([&job, &results, &ports, &waking, i] {
                waking.add(i);
                results[i] = job(ports[i], ports[i]);
                waking.remove(i);
            }));
            QThread &thread = *threads.back();
            QObject::connect(&thread, &QThread::finished, &loop, [&, i] {
                --running;
                finish(i);
                startMore();
            });
            if (start(thread)) {
                ++started;
                ++running;
                continue;
            }
            // A refused thread never runs, so never reports. While others run, one of them ends
            // and gives back what this one needs; with none running, it fails here.
            threads.pop_back();
            if (running > 0)
                return;
            ++started;
            results[i].outcome = {PortUnavailable,
                                  QStringLiteral("the system cannot start a thread for this port "
                                                 "(too many ports at once, or too little memory); "
                                                 "nothing was sent to it")};
            finish(i);
        }
    };
    if (interruption)
        interruption->setWake([&waking] { waking.wakeAll(); });
    previousHandler = qInstallMessageHandler(withoutThreadWarnings);
    startMore();
    if (reported < count)
        loop.exec();
    qInstallMessageHandler(previousHandler);
    if (interruption)
        interruption->setWake({});
    for (const auto &thread : threads)
        thread->wait();
}

} // namespace tmx9ctl
