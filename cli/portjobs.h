#pragma once

// One port's work: free functions of (options, trace, port). They may run on a thread of their
// own, so they reach the radio and the trace, never the output: what they find goes back in the
// PortResult, which the command reports on its own thread. Nothing here knows the Reporter.

#include "configuration.h"
#include "exitstatus.h"
#include "options.h"
#include "plans.h"

#include <QString>
#include <atomic>
#include <functional>
#include <optional>

namespace tmx9ctl {

class RadioLink;
class Trace;

// What detect learnt of a radio from its parameter response.
struct Detected
{
    int baud = 0;
    QString serialNumber;
    QString firmwareVersion;
    int registers = 0;
};

struct PortResult
{
    Outcome outcome;                                  // Success: the message is the result line
    std::optional<tmx9::Configuration> configuration; // read, check
    std::optional<Detected> detected;                 // detect
    // write, default: a stop was requested (see Interruption), and the message says where the
    // radio was left
    bool interrupted = false;
    // write, default: what the message says, for a program to read (--json)
    QString backupFile;
    bool acknowledged = false;
    bool verified = false;
    int baud = 0; // the rate the radio answered at last, 0 when unknown
    QVector<tmx9::FieldDifference> differences; // of a read-back that differs
    QStringList unchecked;                      // what an older radio could not report
};

// A configuration read back, or why not.
struct ReadResult
{
    Outcome outcome;
    std::optional<tmx9::Configuration> configuration;
};

// Opens the port at the rate asked for, or with --baud auto finds the radio's rate first (then
// `found` holds what the radio answered there). The failure to report, or nullopt with the link
// ready at link.baud().
struct Found
{
    QByteArray parameters;
    std::optional<QByteArray> channelTable;
};
std::optional<Outcome> connectRadio(const Options &options, RadioLink &link, const QString &port,
                                    std::optional<Found> *found = nullptr);

// Sends the read request at the link's rate and decodes the answer.
ReadResult readBack(RadioLink &link, int timeoutMs);

PortResult readOne(const Options &options, Trace &trace, const QString &port, const QString &tag);
PortResult detectOne(const Options &options, Trace &trace, const QString &port, const QString &tag);

// What write and default send, and what the radio must then report.
struct WriteJob
{
    tmx9::TransmissionPlan plan;
    tmx9::RadioSettings expected;
};
// What a write hands on and heeds while it runs; both are safe from any thread.
struct WriteHooks
{
    // The backup's line ("backup saved to FILE"), as soon as the backup is saved.
    std::function<void(const QString &line)> backupSaved;
    // Once set, no new frame goes out and the result says where the radio was left.
    const std::atomic<bool> *stop = nullptr;
};
PortResult writeOne(const Options &options, Trace &trace, const QString &port, const QString &tag,
                    const WriteJob &job, const WriteHooks &hooks = {});

// A port's work as the fleet runs it, on a thread of its own when there are several ports.
using PortJob = std::function<PortResult(const QString &port, const QString &tag)>;
// Hands a port's line to the command's thread (PortLines::post, fleet.h); safe from any thread.
using PostLine = std::function<void(const QString &port, const QString &line)>;

// Each command's work for one port, as the command hands it to the fleet. Made here, out of the
// Reporter's reach, each holds only what a port's thread may use: the options and the write's job
// (read only, and alive until the fleet returns), the trace, the poster and the stop flag. A
// command uses its Reporter only where the fleet reports, on the command's own thread.
PortJob readJob(const Options &options, Trace &trace); // read and check
PortJob detectJob(const Options &options, Trace &trace);
PortJob writeJob(const Options &options, Trace &trace, const WriteJob &job, PostLine post,
                 const std::atomic<bool> &stop); // write and default

} // namespace tmx9ctl
