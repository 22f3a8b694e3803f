// tmx9ctl, in this process, against simulated radios on pseudo-terminals: 6, 128 and 256 radios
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

// Radios simulated in this process, at most: more would share the thread that runs tmx9ctl's own
// loop. More run in processes of their own, this many to a process: a real radio takes nothing
// of the computer's time, and one process serves many radios for less than as many processes.
constexpr int kInProcess = 8;
constexpr int kPerProcess = 32;

// A radio with its own serial number, paced like a serial line.
std::unique_ptr<tmx9sim::SimRadio> startRadio(int number)
{
    auto radio = std::make_unique<tmx9sim::SimRadio>();
    radio->setRecordTraffic(false);
    radio->setSerialNumber(QStringLiteral("SN%1").arg(number, 4, 10, QLatin1Char('0')));
    tmx9sim::Faults line;
    line.paceBaud = 115200;
    radio->setFaults(line);
    return radio->start() ? std::move(radio) : nullptr;
}

// bench_cli --host-radios FIRST COUNT: serves radios FIRST.. until terminated, printing their
// ports, one a line.
int hostRadios(int first, int count)
{
    std::vector<std::unique_ptr<tmx9sim::SimRadio>> radios;
    for (int i = 0; i < count; ++i) {
        radios.push_back(startRadio(first + i));
        std::printf("%s\n", radios.back() ? qPrintable(radios.back()->slavePath()) : "");
    }
    std::fflush(stdout);
    return QCoreApplication::exec();
}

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
// see the same machine. Each radio has its own serial number, as a real fleet has. One row for
// each store.
bool fleet(int count, int repetitions, const QVector<Store> &stores)
{
    std::vector<std::unique_ptr<tmx9sim::SimRadio>> radios;
    std::vector<std::unique_ptr<QProcess>> processes;
    QStringList all;
    const auto stop = qScopeGuard([&] {
        for (auto &process : processes) {
            process->terminate();
            process->waitForFinished(5000);
        }
    });
    for (int first = 0; count > kInProcess && first < count; first += kPerProcess) {
        const int n = std::min(kPerProcess, count - first);
        auto process = std::make_unique<QProcess>();
        process->start(
            QCoreApplication::applicationFilePath(),
            {QStringLiteral("--host-radios"), QString::number(first + 1), QString::number(n)});
        QStringList ports;
        QElapsedTimer waited;
        waited.start();
        while (ports.size() < n && waited.elapsed() < 30000) {
            if (!process->canReadLine())
                process->waitForReadyRead(1000);
            while (process->canReadLine())
                ports << QString::fromUtf8(process->readLine()).trimmed();
        }
        processes.push_back(std::move(process));
        if (ports.size() < n || ports.contains(QString()))
            return false;
        for (const QString &port : ports)
            all << QStringLiteral("--port") << port;
    }
    for (int i = 0; count <= kInProcess && i < count; ++i) {
        auto radio = startRadio(i + 1);
        if (!radio)
            return false;
        all << QStringLiteral("--port") << radio->slavePath();
        radios.push_back(std::move(radio));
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
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments.at(1) == QLatin1String("--host-radios"))
        return hostRadios(arguments.at(2).toInt(), arguments.at(3).toInt());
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
