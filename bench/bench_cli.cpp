// tmx9ctl against simulated radios on pseudo-terminals, in this process: 6, 128 and 256 radios
// written at once against one, and a search of every rate on a port where no radio answers. Prints
// rows that continue bench_table's Markdown table (same columns, no header).
//
//   bench_cli [--quick]
#include "benchfigures.h"
#include "plans.h"
#include "portlist.h"
#include "registers.h"
#include "simradio.h"
#include "tmx9ctl.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Radios simulated in this process, at most; more run as processes of their own.
constexpr int kInProcess = 8;

struct Run
{
    int status = -1;
    double ms = 0;
};

Run ctl(const QStringList &arguments)
{
    QString out;
    QString err;
    QTextStream outStream(&out);
    QTextStream errStream(&err);
    const qint64 start = bench::monotonicNs();
    Run run;
    run.status =
        tmx9ctl::run(QStringList{QStringLiteral("tmx9ctl")} + arguments, outStream, errStream);
    run.ms = (bench::monotonicNs() - start) / 1e6;
    if (run.status != 0 && !err.isEmpty())
        std::fprintf(stderr, "%s", qPrintable(err));
    return run;
}

void row(const QString &measure, const QString &figure, const QString &reference,
         const QString &result, const QString &goal, bool met, bool measured)
{
    std::printf("| %s | %s | %s | %s | %s | %s |\n", qPrintable(measure), qPrintable(figure),
                qPrintable(reference), qPrintable(result), qPrintable(goal),
                !measured ? "**failed**"
                : met     ? "yes"
                          : "**no**");
}

QString ms(double value)
{
    return QStringLiteral("%1 ms").arg(value, 0, 'f', 1);
}

// Where the backups go: a tmpfs measures tmx9ctl, the disk adds the disk's syncs of many backups
// at once.
struct Store
{
    QString base;  // the folder that holds the benchmark's own backup folder
    QString words; // for the row
    double goal;   // 0: a row for context
};

// The tmpfs for backups: /dev/shm, where the system has one there.
QString tmpfsFolder()
{
    const QString shm = QStringLiteral("/dev/shm");
    const QStorageInfo storage(shm);
    return storage.isValid() && storage.fileSystemType() == "tmpfs" && QFileInfo(shm).isWritable()
               ? shm
               : QString();
}

// Qt Serial Port takes a lock file for every port it opens, in /run/lock, synced to its disk:
// Debian keeps /run/lock on a tmpfs, scripts/bench.sh gives the benchmark one where the machine
// does not and it may.
QString portLocks()
{
    const QStorageInfo storage(QStringLiteral("/run/lock"));
    return storage.fileSystemType() == "tmpfs" ? QStringLiteral("port locks on a tmpfs")
                                               : QStringLiteral("port locks on the disk");
}

// `count` radios written and verified in one run against one radio, alternating, so that both
// see the same machine. Up to a few radios run in this process; more run as tmx9-sim processes,
// each with its own serial number, as a real fleet has. One row for each store.
bool fleet(int count, int repetitions, const QVector<Store> &stores)
{
    std::vector<std::unique_ptr<tmx9sim::SimRadio>> radios;
    std::vector<std::unique_ptr<QProcess>> processes;
    QTemporaryDir links;
    QStringList all;
    const auto stop = qScopeGuard([&] {
        for (auto &process : processes) {
            process->terminate();
            process->waitForFinished(5000);
        }
    });
    for (int i = 0; i < count; ++i) {
        if (count > kInProcess) {
            const QString link = links.filePath(QStringLiteral("radio%1").arg(i));
            auto process = std::make_unique<QProcess>();
            process->start(QStringLiteral(TMX9_SIM),
                           {QStringLiteral("--quiet"), QStringLiteral("--pace"),
                            QStringLiteral("115200"), QStringLiteral("--serial-number"),
                            QStringLiteral("SN%1").arg(i + 1, 4, 10, QLatin1Char('0')),
                            QStringLiteral("--link"), link});
            processes.push_back(std::move(process));
            all << QStringLiteral("--port") << link;
            continue;
        }
        auto radio = std::make_unique<tmx9sim::SimRadio>();
        radio->setRecordTraffic(false);
        tmx9sim::Faults line;
        line.paceBaud = 115200; // like a serial line
        radio->setFaults(line);
        if (!radio->start())
            return false;
        all << QStringLiteral("--port") << radio->slavePath();
        radios.push_back(std::move(radio));
    }
    for (int i = 1; !processes.empty() && i < all.size(); i += 2) {
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo(all[i]).isSymLink() && waited.elapsed() < 30000)
            QThread::msleep(10);
        if (!QFileInfo(all[i]).isSymLink())
            return false;
    }
    bool ok = true;
    for (const Store &store : stores) {
        // With the backups a write keeps, in a folder of the benchmark's own.
        QTemporaryDir backups(store.base + QStringLiteral("/bench_cli-XXXXXX"));
        const QStringList defaults{QStringLiteral("default"), QStringLiteral("--backup-dir"),
                                   backups.path()};
        const QStringList one = defaults + QStringList{QStringLiteral("--port"), all[1]};
        const QStringList many = defaults + all;
        QVector<double> single, several;
        for (int i = 0; i < repetitions; ++i) {
            const Run a = ctl(one);
            const Run b = ctl(many);
            ok = ok && a.status == 0 && b.status == 0;
            single << a.ms;
            several << b.ms;
        }
        const double s = bench::median(single);
        const double m = bench::median(several);
        const double ratio = m / s;
        row(QStringLiteral("tmx9ctl default, backed up, written and verified: %1 radios at once, "
                           "115200 baud, %2 (median of %3)")
                .arg(count)
                .arg(store.words)
                .arg(repetitions),
            ms(m), QStringLiteral("one radio: %1").arg(ms(s)),
            QStringLiteral("%1 times").arg(ratio, 0, 'f', 2),
            store.goal > 0 ? QStringLiteral("at most %1 times").arg(store.goal, 0, 'f', 1)
                           : QStringLiteral("none (the disk's syncs, for context)"),
            store.goal <= 0 || ratio <= store.goal, ok);
    }
    return ok;
}

// A port where nothing answers: every rate is tried for its full wait.
bool emptyPort(int repetitions)
{
    tmx9sim::SimRadio radio;
    radio.setRecordTraffic(false);
    tmx9sim::Faults deaf;
    deaf.silent = true;
    radio.setFaults(deaf);
    if (!radio.start())
        return false;
    QVector<double> times;
    bool ok = true;
    for (int i = 0; i < repetitions; ++i) {
        const Run run =
            ctl({QStringLiteral("detect"), QStringLiteral("--port"), radio.slavePath()});
        ok = ok && run.status == 4;
        times << run.ms;
    }
    const int rates = int(std::size(tmx9::kSearchRates));
    const double waits = rates * tmx9::kSearchWaitMs;
    const double took = bench::median(times);
    row(QStringLiteral("tmx9ctl detect, one port where no radio answers (median of %1)")
            .arg(repetitions),
        ms(took),
        QStringLiteral("the waits: %1 rates x %2 ms = %3")
            .arg(rates)
            .arg(tmx9::kSearchWaitMs)
            .arg(ms(waits)),
        QStringLiteral("+%1 ms").arg(took - waits, 0, 'f', 1),
        QStringLiteral("at most the waits + 150 ms (the port settles 100 ms after opening)"),
        took <= waits + 150, ok);
    return ok;
}

} // namespace

int main(int argc, char *argv[])
{
    // No port of the machine is listed, let alone opened.
    serialports::setCandidateSource([] { return QStringList(); });
    QCoreApplication app(argc, argv);
    const bool quick = app.arguments().contains(QStringLiteral("--quick"));
    // The goals are tmx9ctl's: backups on a tmpfs, so that the disk's syncs of many backups at
    // once (about 50 ms for 128 on the disk this was measured on) are not counted against it.
    const QString tmpfs = tmpfsFolder();
    const QString disk = QDir::tempPath();
    const auto onTmpfs = [&](double goal) {
        return Store{
            tmpfs.isEmpty() ? disk : tmpfs,
            QStringLiteral("backups in %1, %2")
                .arg(tmpfs.isEmpty() ? disk + QStringLiteral(" (no tmpfs)") : tmpfs, portLocks()),
            goal};
    };
    const Store onDisk{disk, QStringLiteral("backups in %1, on the disk").arg(disk), 0};
    std::fprintf(stderr, "tmx9ctl, six radios...\n");
    bool ok = fleet(6, quick ? 3 : 9, {onTmpfs(1.3)});
    // Beyond what used to run at once (64): every port on its own thread.
    std::fprintf(stderr, "tmx9ctl, 128 radios...\n");
    ok = fleet(128, quick ? 3 : 5, {onTmpfs(1.1), onDisk}) && ok;
    std::fprintf(stderr, "tmx9ctl, 256 radios...\n");
    ok = fleet(256, quick ? 3 : 5, {onTmpfs(1.2), onDisk}) && ok;
    std::fprintf(stderr, "tmx9ctl detect...\n");
    ok = emptyPort(quick ? 3 : 7) && ok;
    std::fflush(stdout);
    return ok ? 0 : 1;
}
