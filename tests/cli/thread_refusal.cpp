// tmx9ctl's own thread starter in a process whose address space leaves room for a few port
// threads only: every thread it reports as started runs, and the one the system refuses is
// reported as refused, never waited for. Run as a process of its own, since it limits itself.
#include "fleet.h"

#include <QCoreApplication>
#include <QFile>
#include <QSemaphore>
#include <QThread>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSkip = 77;
constexpr long long kHeadroom = 24ll << 20; // a handful of 1 MiB stacks and their guards

long long addressSpaceUsed()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    return statm.readLine(64).split(' ').value(0).toLongLong() * sysconf(_SC_PAGESIZE);
}

} // namespace

int main(int argc, char *argv[])
{
#ifdef __SANITIZE_ADDRESS__
    std::puts("SKIP: the address sanitizer reserves more address space than the limit leaves");
    return kSkip;
#endif
    // As tmx9ctl runs: without the GLib dispatcher, which aborts when a thread's main context
    // cannot be allocated.
    qputenv("QT_NO_GLIB", "1");
    // The limit is to refuse a thread's stack, not the allocations of the threads already running:
    // they take them from one heap, grown before the limit and kept.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 64 << 20);
    mallopt(M_TRIM_THRESHOLD, 256 << 20);
    void *volatile grown = std::malloc(16 << 20);
    std::free(grown);
    QCoreApplication app(argc, argv);
    std::atomic<int> ran{0};
    QSemaphore release;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int i = 0; i < 1000; ++i)
        threads.emplace_back(QThread::create([&] {
            ++ran;
            release.acquire();
        }));
    const long long used = addressSpaceUsed();
    const rlimit limit{rlim_t(used + kHeadroom), rlim_t(used + kHeadroom)};
    if (used <= 0 || setrlimit(RLIMIT_AS, &limit) != 0) {
        std::puts("SKIP: cannot limit this process's address space");
        return kSkip;
    }
    int started = 0;
    int refused = 0;
    for (auto &thread : threads) {
        if (!tmx9ctl::startThread(*thread)) {
            ++refused;
            break;
        }
        ++started;
    }
    release.release(started);
    for (auto &thread : threads)
        thread->wait();
    std::printf("%d threads started, %d ran, %d refused (address space %lld MiB + %lld MiB)\n",
                started, ran.load(), refused, used >> 20, kHeadroom >> 20);
    if (refused == 0) {
        std::puts("FAIL: the limit refused no thread, so the starter was not tried on a refusal");
        return 1;
    }
    if (ran != started) {
        std::puts("FAIL: a thread reported as started never ran: its port would never report");
        return 1;
    }
    return 0;
}
