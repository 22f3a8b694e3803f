/*
 * Turns the radio's two answers to a read into a Configuration, and judges one against restoring
 * and against what was written. decodeConfiguration() checks the parameter length first, then the
 * channel table, before filling anything. undecodedFields() and frequenciesOutOfRange() find null
 * codes and unusable frequencies, and unrestorable() joins them with a short parameter block into
 * reasons. compareConfiguration() sets expected settings against a read-back field by field,
 * skipping what canReport() says the radio's generation cannot show. Every setting is reached
 * through the row's member pointer, so each pass over settingRows() covers all of them.
 */
#include "configuration.h"

#include "codes.h"
#include "receiver.h"
#include "registers.h"

namespace tmx9 {

namespace {

QString shown(const QString &text)
{
    // Null marks a code outside the options; an empty but non-null text still shows as quotes.
    return text.isNull() ? QStringLiteral("a code that is none of the options")
                         : QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

std::optional<Configuration> decodeConfiguration(const QByteArray &parameterLine,
                                                 const QByteArray &tableLine, QString *problem)
{
    const auto report = decodeParameters(parameterLine);
    if (!report) {
        *problem = QStringLiteral("the parameter response is shorter than its length byte "
                                  "(N=%1) says")
                       .arg(declaredLength(parameterLine));
        return std::nullopt;
    }
    const QStringList frequencies = decodeChannelTable(tableLine);
    // Only too few records fail; records past the tenth are cut off below.
    if (frequencies.size() < kChannelCount) {
        *problem = QStringLiteral("the channel table response holds %1 usable records, not ten")
                       .arg(frequencies.size());
        return std::nullopt;
    }

    Configuration configuration;
    configuration.registerCount = declaredLength(parameterLine);
    configuration.serialNumber = report->serialNumber;
    configuration.firmwareVersion = report->firmware;
    RadioSettings &settings = configuration.settings;
    settings = reportedSettings(*report);
    // The window shows such a register's character as it stands; a configuration holds options.
    for (const Setting &row : settingRows()) {
        // A row read as a character holds the raw character; any that is not an option becomes
        // null here, so undecodedFields() reports it.
        if (row.readAsCharacter && !optionTexts(row).contains(settings.*row.member))
            settings.*row.member = QString();
    }
    settings.frequencies = frequencies.mid(0, kChannelCount);
    return configuration;
}

QStringList undecodedFields(const Configuration &configuration)
{
    QStringList keys;
    for (const Setting &option : settingRows()) {
        // isNull, not isEmpty: only a code outside the options is listed, never an empty option
        // text.
        if ((configuration.settings.*option.member).isNull())
            keys << option.key;
    }
    return keys;
}

QStringList frequenciesOutOfRange(const Configuration &configuration)
{
    QStringList keys;
    const QStringList &frequencies = configuration.settings.frequencies;
    for (int channel = 0; channel < frequencies.size(); ++channel) {
        // The channel index names the key; a text that does not normalize, including an empty one,
        // is listed.
        if (!normalizeFrequency(frequencies.at(channel)))
            keys << frequencyName(channel);
    }
    return keys;
}

QStringList unrestorable(const Configuration &configuration)
{
    QStringList wrong;
    const int count = configuration.registerCount;
    // A registerCount of zero is not reported as a short block.
    if (count != 0 && count < kOlderBlockLength)
        wrong << QStringLiteral("a parameter block of %1 registers, where a radio has at least %2")
                     .arg(count)
                     .arg(kOlderBlockLength);
    const QStringList undecoded = undecodedFields(configuration);
    if (!undecoded.isEmpty())
        wrong << QStringLiteral("codes that are none of the options for %1")
                     .arg(undecoded.join(QStringLiteral(", ")));
    const QStringList outside = frequenciesOutOfRange(configuration);
    if (!outside.isEmpty())
        wrong << QStringLiteral("frequencies outside 200.0000 to 500.0000 MHz for %1")
                     .arg(outside.join(QStringLiteral(", ")));
    return wrong;
}

QString uncheckedNote(const Comparison &comparison)
{
    return comparison.unchecked.isEmpty()
               ? QString()
               : QStringLiteral("; not checked, an older radio does not report them: %1")
                     .arg(comparison.unchecked.join(QStringLiteral(", ")));
}

Comparison compareConfiguration(const RadioSettings &expected, const Configuration &readBack,
                                const QString &expectedAs)
{
    Comparison comparison;
    for (const Setting &option : settingRows()) {
        const QString &wrote = expected.*option.member;
        const QString &reports = readBack.settings.*option.member;
        // What the read-back's generation cannot report for this row is listed as unchecked and
        // never counted as a difference.
        if (!canReport(readBack.generation(), option, reports)) {
            comparison.unchecked << option.key;
            continue;
        }
        if (wrote != reports) {
            comparison.differences << QStringLiteral("%1: %2 \"%3\", radio reports %4")
                                          .arg(option.key, expectedAs, wrote, shown(reports));
            comparison.fields.append({option.key, wrote, reports});
        }
    }
    for (int channel = 0; channel < kChannelCount; ++channel) {
        // The expected frequency is normalized first, so "454.05" matches a reported "454.0500";
        // one that does not normalize becomes empty text and differs from any non-empty report.
        // value() gives empty text for a missing channel, on either side.
        const QString wrote =
            normalizeFrequency(expected.frequencies.value(channel)).value_or(QString());
        const QString reports = readBack.settings.frequencies.value(channel);
        if (wrote != reports) {
            comparison.differences
                << QStringLiteral("%1: %2 \"%3\", radio reports %4")
                       .arg(frequencyName(channel), expectedAs, wrote, shown(reports));
            comparison.fields.append(
                {QStringLiteral("%1[%2]").arg(QLatin1String(kFrequenciesKey)).arg(channel), wrote,
                 reports});
        }
    }
    return comparison;
}

} // namespace tmx9
