#include "radiostate.h"

#include "codes.h"
#include "frames.h"
#include "registers.h"

#include <utility>

namespace tmx9sim {

namespace {

using tmx9::Field;
namespace reg = tmx9::reg;

constexpr int kChannelRegister = tmx9::kChannelStartRegister;
constexpr int kShownChannels = tmx9::kChannelCount;

// What registers 65 and 66 hold after the text commands.
char code(Field field, const char *text)
{
    return static_cast<char>(*tmx9::registerCode(field, QLatin1String(text)));
}
char lora()
{
    return code(Field::Modulation, "LORA");
}
char fsk9600()
{
    return code(Field::FskAirBaud, "9600");
}
int modulationRegister()
{
    return tmx9::settingRow(Field::Modulation).reg;
}
int fskAirBaudRegister()
{
    return tmx9::settingRow(Field::FskAirBaud).reg;
}

QByteArray defaultBlock()
{
    QByteArray block(RadioState::kNewBlockLength, '\0');
    // The registers after a code hold what the tool always writes there; the registers only text
    // commands change hold their first code.
    for (const tmx9::Setting &row : tmx9::settingRows())
        block.replace(row.reg + 1, row.after.size(), row.after);
    for (const Field field : {Field::Modulation, Field::FskAirBaud}) {
        const tmx9::Setting &row = tmx9::settingRow(field);
        block[row.reg] = static_cast<char>(row.codes.first().byte);
    }
    return block;
}

QByteArray defaultChannelRecords()
{
    QByteArray records;
    for (int channel = 0; channel < RadioState::kRecordCount; ++channel)
        records += tmx9::frequencyToRecord(QString::number(454.05 + channel, 'f', 4));
    return records;
}

bool isLine(const QByteArray &line, const char *command)
{
    return line + tmx9::kCrLf == command;
}

} // namespace

RadioState::RadioState(Firmware firmware)
    : block_(defaultBlock()), channels_(defaultChannelRecords())
{
    setSettings(tmx9::defaultSettings());
    setSerialNumber(QStringLiteral("SN0001"));
    setFirmwareVersion(QStringLiteral("V2.10"));
    setFirmware(firmware);
}

Firmware RadioState::firmware() const
{
    return block_.size() >= kNewBlockLength ? Firmware::New : Firmware::Old;
}

void RadioState::setFirmware(Firmware firmware)
{
    if (firmware == Firmware::Old) {
        block_.resize(kOldBlockLength);
        return;
    }
    const int oldSize = block_.size();
    if (oldSize >= kNewBlockLength)
        return;
    block_.append(QByteArray(kNewBlockLength - oldSize, '\0'));
    // On a shorter block these registers meant something else.
    block_[modulationRegister()] = lora();
    block_[fskAirBaudRegister()] = fsk9600();
}

void RadioState::setParameterBlock(const QByteArray &block)
{
    block_ = block.left(kMaxBlockLength);
}

bool RadioState::setChannelRecords(const QByteArray &records)
{
    if (records.size() != kChannelTableLength)
        return false;
    channels_ = records;
    return true;
}

bool RadioState::write(int startRegister, const QByteArray &data)
{
    QByteArray *area = &block_;
    int offset = startRegister;
    if (startRegister >= kChannelRegister) {
        area = &channels_;
        offset = startRegister - kChannelRegister;
    }
    if (offset < 0 || offset + data.size() > area->size())
        return false;
    area->replace(offset, data.size(), data);
    return true;
}

RadioState::CommandOutcome RadioState::applyCommand(const QByteArray &line)
{
    const std::pair<const char *, std::pair<int, char>> commands[] = {
        {tmx9::kSetLora, {modulationRegister(), lora()}},
        {tmx9::kSetFsk, {modulationRegister(), code(Field::Modulation, "FSK")}},
        {tmx9::kSetAirBaud9600, {fskAirBaudRegister(), fsk9600()}},
        {tmx9::kSetAirBaud19200, {fskAirBaudRegister(), code(Field::FskAirBaud, "19200")}},
    };
    for (const auto &[command, target] : commands) {
        if (!isLine(line, command))
            continue;
        const auto [index, value] = target;
        if (firmware() == Firmware::Old) {
            // A LoRa-only radio is already in LoRa; it knows nothing of FSK.
            return command == tmx9::kSetLora ? CommandOutcome::Applied : CommandOutcome::Refused;
        }
        block_[index] = value;
        return CommandOutcome::Applied;
    }
    return CommandOutcome::Unknown;
}

unsigned char RadioState::reg(int index) const
{
    return index < block_.size() ? static_cast<unsigned char>(block_.at(index)) : 0;
}

tmx9::RadioSettings RadioState::settings() const
{
    tmx9::RadioSettings settings;
    for (const tmx9::Setting &row : tmx9::settingRows())
        settings.*row.member = tmx9::decode(row.field, reg(row.reg)).value_or(QString());
    // A radio without the modulation register is in LoRa; under FSK the air baud rate is in the
    // FSK register.
    QString &modulation = settings.*tmx9::settingOf(Field::Modulation);
    if (!tmx9::generationOf(block_.size()).reportsModulation)
        modulation = tmx9::optionTexts(Field::Modulation).value(0);
    else if (modulation == QLatin1String("FSK"))
        settings.*tmx9::settingOf(Field::FskAirBaud) =
            tmx9::decode(Field::FskAirBaud, reg(fskAirBaudRegister())).value_or(QString());
    for (int channel = 0; channel < kShownChannels; ++channel) {
        const QByteArray record = channels_.mid(channel * kRecordLength, kRecordLength);
        settings.frequencies << tmx9::recordToFrequency(record).value_or(QString());
    }
    return settings;
}

bool RadioState::setSettings(const tmx9::RadioSettings &settings)
{
    QByteArray data;
    for (const Field field : tmx9::parameterFrameFields()) {
        const QByteArray bytes = tmx9::encode(field, settings.*tmx9::settingOf(field));
        if (bytes.isEmpty())
            return false;
        data += bytes;
    }

    const QString &modulation = settings.*tmx9::settingOf(Field::Modulation);
    const auto modulationCode = tmx9::registerCode(Field::Modulation, modulation);
    if (!modulationCode)
        return false;
    const bool fsk = modulation == QLatin1String("FSK");
    char fskAirBaud = reg(fskAirBaudRegister());
    if (const auto code =
            tmx9::registerCode(Field::FskAirBaud, settings.*tmx9::settingOf(Field::FskAirBaud)))
        fskAirBaud = static_cast<char>(*code);
    else if (fsk)
        return false;

    const int first = tmx9::settingRow(tmx9::parameterFrameFields().first()).reg;
    if (settings.frequencies.size() > kShownChannels || block_.size() < first + data.size())
        return false;
    QByteArray records;
    for (const QString &frequency : settings.frequencies) {
        const auto normalized = tmx9::normalizeFrequency(frequency);
        if (!normalized)
            return false;
        records += tmx9::frequencyToRecord(*normalized);
    }

    write(first, data);
    write(kChannelRegister, records);
    if (firmware() == Firmware::New) {
        block_[modulationRegister()] = static_cast<char>(*modulationCode);
        block_[fskAirBaudRegister()] = fskAirBaud;
    }
    return true;
}

int RadioState::serialRate() const
{
    const tmx9::Setting &row = tmx9::settingRow(Field::SerialBaud);
    if (row.reg >= block_.size())
        return 0;
    return tmx9::decode(row.field, reg(row.reg)).value_or(QString()).toInt();
}

QString RadioState::text(int first, int count) const
{
    QByteArray bytes = block_.mid(first, count);
    const int end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return QString::fromUtf8(bytes);
}

void RadioState::setText(int first, int count, const QString &text)
{
    QByteArray bytes = text.toUtf8().left(count);
    bytes.append(QByteArray(count - bytes.size(), '\0'));
    const int room = qMin(count, block_.size() - first);
    if (room <= 0)
        return;
    block_.replace(first, room, bytes.left(room));
}

QString RadioState::serialNumber() const
{
    return text(reg::kSerialNumber, reg::kSerialNumberLength);
}

void RadioState::setSerialNumber(const QString &text)
{
    setText(reg::kSerialNumber, reg::kSerialNumberLength, text);
}

QString RadioState::firmwareVersion() const
{
    return text(reg::kFirmwareVersion, reg::kFirmwareVersionLength);
}

void RadioState::setFirmwareVersion(const QString &text)
{
    setText(reg::kFirmwareVersion, reg::kFirmwareVersionLength, text);
}

} // namespace tmx9sim
