#include "exitstatus.h"
#include "tmx9ctl.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <new>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

constexpr char kOutOfMemory[] =
    "tmx9ctl: out of memory: the memory limit is too tight for this run (fewer ports at once "
    "need less); a radio being written may hold part of the write, and its backup puts it back\n";

[[noreturn]] void endOutOfMemory(const char *line)
{
    std::fputs(line, stderr);
    std::fflush(stderr);
    std::_Exit(tmx9ctl::UsageError);
}

// Out of memory on any thread (a tight address-space limit, a fleet of hundreds of ports): one
// line that says so, with nothing allocated to print it. Ended here rather than thrown: Qt's
// objects are not safe to unwind through when an allocation fails inside them.
void onNoMemory()
{
    endOutOfMemory(kOutOfMemory);
}

// Qt's own containers throw std::bad_alloc when malloc fails.
[[noreturn]] void onTerminate()
{
    bool outOfMemory = false;
    try {
        if (const std::exception_ptr current = std::current_exception())
            std::rethrow_exception(current);
    } catch (const std::bad_alloc &) {
        outOfMemory = true;
    } catch (...) {
    }
    endOutOfMemory(outOfMemory ? kOutOfMemory : "tmx9ctl: internal error\n");
}

} // namespace

int main(int argc, char *argv[])
{
    std::set_new_handler(onNoMemory);
    std::set_terminate(onTerminate);
    // The GLib event dispatcher costs every port thread a main context of its own, and aborts
    // when one cannot be allocated; Qt's own dispatcher does all this tool needs.
    qputenv("QT_NO_GLIB", "1");
#ifdef __GLIBC__
    // glibc gives each new thread an arena of 64 MiB of address space, up to eight per core: under
    // a memory limit, a fleet of ports would spend it all on arenas and fail an allocation. The
    // port threads mostly wait on their lines, so two arenas are enough.
    mallopt(M_ARENA_MAX, 2);
#endif
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tmx9ctl"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PROJECT_VERSION));
    QTextStream out(stdout);
    QTextStream err(stderr);
    return tmx9ctl::run(QCoreApplication::arguments(), out, err);
}
