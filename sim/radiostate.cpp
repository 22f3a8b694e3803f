/*
 * Keeps a simulated radio's memory as two byte arrays, the parameter block and the channel table,
 * and translates between them and tmx9::RadioSettings through the shared register tables. The
 * block's length alone tells its generation: setFirmware cuts or grows it, and applyCommand,
 * setSettings and settings() each check that length before touching a register only longer blocks
 * hold. write() stores raw frames into either area by register number, while the text helpers keep
 * the fixed-width serial number and firmware version fields.
 */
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

// Registers only text commands change start at their first code.
void setFirstCommandCodes(QByteArray &block)
{
    for (const Field field : tmx9::commandFields()) {
        const tmx9::Setting &row = tmx9::settingRow(field);
        block[row.reg] = static_cast<char>(row.codes.first().byte);
    }
}

// Starts at the newer length, so every command register exists when setFirstCommandCodes writes
// it; the constructor's later setFirmware cuts the block for an Old radio.
QByteArray defaultBlock()
{
    QByteArray block(RadioState::kNewBlockLength, '\0');
    // The registers after a code hold what the tool always writes there.
    for (const tmx9::Setting &row : tmx9::settingRows())
        block.replace(row.reg + 1, row.after.size(), row.after);
    setFirstCommandCodes(block);
    return block;
}

// One record per table slot, each a whole megahertz above the last: channel 0 holds 454.0500,
// channel 1 455.0500, channel 2 456.0500.
QByteArray defaultChannelRecords()
{
    QByteArray records;
    for (int channel = 0; channel < RadioState::kRecordCount; ++channel)
        records += tmx9::frequencyToRecord(QString::number(454.05 + channel, 'f', 4));
    return records;
}

} // namespace

// setFirmware comes last, so the defaults and texts are written into the full-length block first
// and an Old radio then loses only the registers past its length.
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
    // Old only resizes, so any registers beyond the old length are dropped.
    if (firmware == Firmware::Old) {
        block_.resize(kOldBlockLength);
        return;
    }
    const int oldSize = block_.size();
    // A block already at the newer length or longer keeps its command registers as they stand;
    // only a block grown here gets the first codes.
    if (oldSize >= kNewBlockLength)
        return;
    block_.append(QByteArray(kNewBlockLength - oldSize, '\0'));
    // On a shorter block these registers meant something else.
    setFirstCommandCodes(block_);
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
    // Any register at or above the channel start addresses the table, so one frame never spans
    // both areas: register 0x80 + 7 becomes offset 7, the start of channel 1.
    if (startRegister >= kChannelRegister) {
        area = &channels_;
        offset = startRegister - kChannelRegister;
    }
    // An empty write at the exact end of an area passes this check and changes nothing.
    if (offset < 0 || offset + data.size() > area->size())
        return false;
    area->replace(offset, data.size(), data);
    return true;
}

RadioState::CommandOutcome RadioState::applyCommand(const QByteArray &line)
{
    // The parser expects a whole line, so the CR LF the caller stripped is put back.
    const auto command = tmx9::textCommandOf(line + tmx9::kCrLf);
    if (!command)
        return CommandOutcome::Unknown;
    const tmx9::Setting &row = *command->row;
    // The register is missing when the block is shorter than the generation that brought the
    // setting, or ends at or before the register itself.
    if (block_.size() < row.sinceRegisters || block_.size() <= row.reg) {
        // A radio without the register keeps its setting at the first option, so a command for
        // that is done already; of the rest, and of twin registers, it knows nothing.
        const bool already = !row.holdsUnder && command->code == &row.codes.first();
        return already ? CommandOutcome::Applied : CommandOutcome::Refused;
    }
    block_[row.reg] = static_cast<char>(command->code->byte);
    return CommandOutcome::Applied;
}

unsigned char RadioState::reg(int index) const
{
    // Registers past the block's end read as 0, so settings() can decode a short block without
    // going out of range.
    return index < block_.size() ? static_cast<unsigned char>(block_.at(index)) : 0;
}

tmx9::RadioSettings RadioState::settings() const
{
    const auto read = [this](const tmx9::Setting &row) {
        return tmx9::decode(row.field, reg(row.reg)).value_or(QString());
    };
    tmx9::RadioSettings settings;
    for (const tmx9::Setting &row : tmx9::settingRows())
        settings.*row.member = read(row);
    // The block's length picks the generation whose rules settle the raw readings.
    tmx9::settleReading(settings, tmx9::generationOf(block_.size()), read);
    for (int channel = 0; channel < kShownChannels; ++channel) {
        // Only the shown channels are decoded; a record that is not a valid frequency gives an
        // empty text.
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
        // Every check comes before the first write, so a refusal leaves the block and the table as
        // they were.
        if (bytes.isEmpty())
            return false;
        data += bytes;
    }

    // The registers only text commands change take any text that has a code. One without a code
    // is refused where a write would send its command, and keeps the register elsewhere.
    QVector<std::pair<const tmx9::Setting *, char>> commanded;
    for (const Field field : tmx9::commandFields()) {
        const tmx9::Setting &row = tmx9::settingRow(field);
        // A text with no register code fails only when setByCommand says a write would send its
        // command; otherwise the field is skipped and its register kept.
        if (const auto code = tmx9::registerCode(field, settings.*row.member))
            commanded.append({&row, static_cast<char>(*code)});
        else if (tmx9::setByCommand(row, settings))
            return false;
    }

    const int first = tmx9::settingRow(tmx9::parameterFrameFields().first()).reg;
    // Fewer frequencies than channels is allowed: only the leading records are replaced below, and
    // the rest keep their values.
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
    for (const auto &[row, code] : commanded) {
        // Commanded registers are stored only where this block holds them, with the same length
        // test applyCommand uses, so an Old radio's shorter block is left alone.
        if (block_.size() >= row->sinceRegisters && block_.size() > row->reg)
            block_[row->reg] = code;
    }
    return true;
}

int RadioState::serialRate() const
{
    const tmx9::Setting &row = tmx9::lineRateSetting();
    if (row.reg >= block_.size())
        return 0;
    // A decoded text that is not a number, or a code with no decoding, gives toInt's 0.
    return tmx9::decode(row.field, reg(row.reg)).value_or(QString()).toInt();
}

QString RadioState::text(int first, int count) const
{
    QByteArray bytes = block_.mid(first, count);
    // Text fields are zero-padded, so the first zero byte ends the text; a full field has none and
    // is taken whole.
    const int end = bytes.indexOf('\0');
    if (end >= 0)
        bytes.truncate(end);
    return QString::fromUtf8(bytes);
}

void RadioState::setText(int first, int count, const QString &text)
{
    // The UTF-8 bytes are cut at `count`, which can split a multi-byte character; the rest is
    // padded with zeros, so "AB" in a six-byte field becomes AB and four zero bytes.
    QByteArray bytes = text.toUtf8().left(count);
    bytes.append(QByteArray(count - bytes.size(), '\0'));
    // On a block too short for the whole field only the part that fits is written, and nothing
    // when the field starts at or past the end.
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
