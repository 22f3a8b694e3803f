/*
 * Turns settings into transmission plans: each write frame is built as hex text, decoded back to
 * bytes and queued twice with a wait, and then the text commands follow. The default plan sends
 * stored hex instead. rateChangePasses splits a plan around its parameter frame for a serial rate
 * change, and totalWaitMs sums its waits.
 */
#include "plans.h"

#include "codes.h"
#include "frames.h"
#include "registers.h"

namespace tmx9 {

namespace {

constexpr int kWaitMs = kFrameSpacingMs;

// The window reads the radio's acknowledgement during these waits.
void appendTwice(TransmissionPlan &plan, const QByteArray &bytes)
{
    plan.append({bytes, kWaitMs});
    plan.append({bytes, kWaitMs});
}

// The text commands after the frames, with no wait after the last write of the plan.
void appendCommands(TransmissionPlan &plan, const QVector<QByteArray> &commands)
{
    for (const QByteArray &command : commands)
        plan.append({command, kWaitMs});
    // Four frame steps always come before this, so last() has a step even when commands is empty.
    plan.last().waitMs = 0;
}

} // namespace

RadioSettings defaultSettings()
{
    RadioSettings settings;
    for (int channel = 0; channel < kChannelCount; ++channel)
        settings.frequencies << QString::number(454.05 + channel, 'f', 4);
    return settings;
}

QString parameterFrameHex(const RadioSettings &settings)
{
    QByteArray data;
    for (const Field field : parameterFrameFields()) {
        // An empty encoding means the text is no option of its field, and the frame is refused
        // rather than sent with a gap.
        const QByteArray bytes = encode(field, settings.*settingOf(field));
        if (bytes.isEmpty())
            return {};
        data.append(bytes);
    }
    return toHexText(buildWriteFrame(kParameterStartRegister, data));
}

QString channelTableFrameHex(const RadioSettings &settings)
{
    if (settings.frequencies.size() != kChannelCount)
        return {};
    QByteArray records;
    // Each text must equal its normalized form: normalizeFrequency gives an optional, and one that
    // is empty, or a text such as a shorter decimal that normalizes to another form, compares
    // unequal and is refused.
    for (const QString &frequency : settings.frequencies) {
        // Only the writer's own four-decimal form gives a seven-digit record.
        if (normalizeFrequency(frequency) != frequency)
            return {};
        const QByteArray record = frequencyToRecord(frequency);
        if (record.size() != kRecordSize)
            return {};
        records.append(record);
    }
    return toHexText(buildWriteFrame(kChannelStartRegister, records));
}

TransmissionPlan writeConfigPlan(const RadioSettings &settings)
{
    const QString parameterHex = parameterFrameHex(settings);
    const QString channelHex = channelTableFrameHex(settings);
    const QVector<QByteArray> commands = textCommands(settings);
    if (parameterHex.isEmpty() || channelHex.isEmpty() || commands.isEmpty())
        return {};

    TransmissionPlan plan;
    // Going through the hex text means the bytes sent are exactly those that parameterFrameHex
    // prints.
    appendTwice(plan, QByteArray::fromHex(parameterHex.toLatin1()));
    appendTwice(plan, QByteArray::fromHex(channelHex.toLatin1()));
    appendCommands(plan, commands);
    return plan;
}

TransmissionPlan writeDefaultPlan()
{
    TransmissionPlan plan;
    // Here the channel table goes before the parameter frame, the reverse of writeConfigPlan.
    appendTwice(plan, QByteArray::fromHex(kDefaultChannelTableHex));
    appendTwice(plan, QByteArray::fromHex(kDefaultParameterHex));
    appendCommands(plan, textCommands(defaultSettings()));
    return plan;
}

RateChangePasses rateChangePasses(const TransmissionPlan &plan, const RadioSettings &settings,
                                  const QString &presentRate)
{
    RadioSettings present = settings;
    // The copy differs from settings only in its serial rate, so the two frames differ only there.
    present.*lineRateSetting().member = presentRate;
    const QByteArray frame = QByteArray::fromHex(parameterFrameHex(settings).toLatin1());
    const QByteArray presentFrame = QByteArray::fromHex(parameterFrameHex(present).toLatin1());
    if (frame.isEmpty() || presentFrame.isEmpty())
        return {};
    RateChangePasses passes;
    for (const PlanStep &step : plan) {
        // Steps are matched by their bytes: only exact copies of this parameter frame are swapped
        // in keepRate and collected in newRate, and every other step passes to keepRate unchanged.
        const bool parameters = step.bytes == frame;
        passes.keepRate.append({parameters ? presentFrame : step.bytes, step.waitMs});
        if (parameters)
            passes.newRate.append(step);
    }
    if (passes.newRate.isEmpty())
        return {};
    return passes;
}

int totalWaitMs(const TransmissionPlan &plan)
{
    int total = 0;
    for (const PlanStep &step : plan)
        total += step.waitMs;
    return total;
}

} // namespace tmx9
