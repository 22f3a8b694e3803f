/*
 * Drives one serial port for a front end: opening it at 8N1, sending bytes and waiting on them,
 * collecting received lines, and deciding when the port is lost. Every send and wait is recorded
 * in LineRecorder, and sends, received lines and dropped bytes are noted under tag_ when a
 * TrafficWriter was given. Waits go through waitUntil and end early once givenUp() holds. Port
 * errors reach onError through the connection made at construction; lost() is emitted at most once
 * per open, since only open clears lost_.
 */
#include "serialengine.h"

#include "eventwait.h"
#include "linerecorder.h"
#include "portline.h"
#include "receiver.h"
#include "trafficwriter.h"

#include "frames.h"

namespace serialports {

SerialEngine::SerialEngine(QSerialPort &port, TrafficWriter *traffic, OnLoss onLoss,
                           const QString &tag, QObject *parent)
    : QObject(parent), port_(port), traffic_(traffic), onLoss_(onLoss), tag_(tag)
{
    connect(&port_, &QSerialPort::errorOccurred, this, &SerialEngine::onError);
}

SerialEngine::Opening SerialEngine::open(const QString &name, int baud)
{
    lost_ = false;
    port_.setPortName(name);
    if (!port_.open(QIODevice::ReadWrite)) {
        const QString error = port_.errorString();
        if (traffic_)
            traffic_->note(QStringLiteral("cannot open %1: %2").arg(name, error), tag_);
        return {Opening::Status::NotOpened, error};
    }
    // Every setting is tried, so that a refused one leaves the others as asked.
    bool allApplied = true;
    QString refused;
    // Keeps the error string of the first refused setting only, since later setter calls may
    // replace errorString.
    const auto apply = [&](bool applied) {
        if (!applied && allApplied)
            refused = port_.errorString();
        allApplied = allApplied && applied;
    };
    apply(port_.setBaudRate(baud, QSerialPort::AllDirections));
    apply(port_.setDataBits(QSerialPort::Data8));
    apply(port_.setStopBits(QSerialPort::OneStop));
    apply(port_.setParity(QSerialPort::NoParity));
    apply(port_.setFlowControl(QSerialPort::NoFlowControl));
    if (!allApplied) {
        const QString error = QStringLiteral("cannot set %1 baud, 8N1: %2").arg(baud).arg(refused);
        if (traffic_)
            traffic_->note(QStringLiteral("%1: %2").arg(name, error), tag_);
        // The port is left open in this case; what to do with it is up to the caller.
        return {Opening::Status::SettingsRefused, error};
    }
    return {Opening::Status::Open, {}};
}

void SerialEngine::noteOpened(const QString &port, const QString &more)
{
    if (traffic_)
        traffic_->note(tmx9::openedNote(port, port_.baudRate(), more), tag_);
}

void SerialEngine::dropWaiting()
{
    port_.clear(QSerialPort::Input);
    // Whatever is still readable after the clear is collected so that it is logged as dropped
    // rather than vanishing unseen.
    const QByteArray waiting = port_.readAll();
    if (traffic_)
        traffic_->discarded(waiting, tag_, QStringLiteral("waiting in the port, dropped"));
}

bool SerialEngine::send(const QByteArray &bytes)
{
    if (!port_.isOpen() || stopRequested())
        return false;
    // Counted before writing, so runPlan's result counts every send that got past the open and
    // stop checks, whether or not its drain succeeded.
    ++sends_;
    LineRecorder::record({LineEvent::Kind::Sent, bytes, 0, port_.portName(), 0, 0});
    port_.write(bytes);
    // Noted before the drain: on Windows the answer may be taken in while it waits.
    if (traffic_)
        traffic_->sent(bytes, tag_);
    const bool drained = drainOutput(port_);
    // Restarted after the drain, so lastSend_ measures from when the system finished sending, not
    // from the write call.
    lastSend_.start();
    return drained;
}

int SerialEngine::runPlan(const tmx9::TransmissionPlan &plan)
{
    const int before = sends_;
    for (const tmx9::PlanStep &step : plan) {
        if (givenUp())
            break;
        // A step with no bytes only waits.
        if (!step.bytes.isEmpty())
            send(step.bytes);
        if (step.waitMs > 0)
            pause(step.waitMs);
    }
    return sends_ - before;
}

void SerialEngine::pause(int ms)
{
    if (ms <= 0)
        return;
    LineRecorder::record(
        {LineEvent::Kind::Waited, {}, ms, port_.portName(), 0, unsentBytes(port_)});
    // A monotonic deadline: a wait across midnight, or a clock change, lasts its full time.
    waitUntil(QDeadlineTimer(ms, Qt::PreciseTimer), [this] { return givenUp(); });
}

bool SerialEngine::await(int ms, const std::function<bool()> &done)
{
    LineRecorder::record(
        {LineEvent::Kind::Awaited, {}, qMax(ms, 0), port_.portName(), 0, unsentBytes(port_)});
    // A negative ms becomes zero; a give-up that ends the wait makes the result false even when
    // done() also holds.
    return waitUntil(QDeadlineTimer(qMax(ms, 0), Qt::PreciseTimer),
                     [&] { return givenUp() || done(); }) &&
           !givenUp();
}

void SerialEngine::receive(QByteArray &buffer, int &head,
                           const std::function<void(const QByteArray &)> &take)
{
    QByteArray discarded;
    // buffer and head belong to the caller and persist between calls, so a line split across reads
    // is completed on a later call.
    tmx9::appendReceived(buffer, head, port_.readAll(), &discarded);
    if (traffic_)
        traffic_->discarded(discarded, tag_);
    while (const auto line = tmx9::takeLine(buffer, head)) {
        if (traffic_)
            traffic_->received(*line + tmx9::kCrLf, tag_);
        take(*line);
    }
    tmx9::settle(buffer, head);
}

void SerialEngine::dropUnterminated(QByteArray &buffer, int &head)
{
    const QByteArray dropped = tmx9::dropUnterminated(buffer, head);
    if (traffic_)
        traffic_->discarded(dropped, tag_);
}

void SerialEngine::onError(QSerialPort::SerialPortError error)
{
    // Errors of opening, and of a port already closed, lose nothing.
    if (lost_ || !port_.isOpen())
        return;
    // deviceHungUp is asked only for a real error. A resource error on a port that is still alive
    // has reading turned back on instead of being treated as a loss.
    if (!portLost(error, error != QSerialPort::NoError && deviceHungUp(port_))) {
        if (error == QSerialPort::ResourceError)
            resumeReading(port_);
        return;
    }
    lost_ = true;
    emit lost();
}

} // namespace serialports
