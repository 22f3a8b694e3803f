/*
 * Reads a simulated radio's state from JSON and writes it back out. loadState parses the document
 * and refuses duplicate or unknown keys. It then applies each key that is present to a copy of the
 * given RadioState in a fixed order: firmware, parameter block, channel table, settings, serial
 * number, firmware version. Later keys therefore see the block an earlier key set, and the copy
 * replaces the caller's state only when every key succeeds. A Reader holds the one error string
 * that all the helpers fill, so each message starts with the offending key. stateJson writes only
 * the block and the channel table, as upper-case hex.
 */
#include "statefile.h"

#include "cappedfile.h"
#include "codes.h"
#include "jsonwords.h"
#include "registers.h"
#include "savedfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

namespace tmx9sim {

namespace {

// These names are both the keys accepted in a file and the names quoted in error messages, so
// renaming one changes both.
const QLatin1String kFirmwareKey("firmware");
const QLatin1String kParameterBlockKey("parameterBlock");
const QLatin1String kChannelTableKey("channelTable");
const QLatin1String kChannelRecordsKey("channelRecords");
const QLatin1String kSettingsKey("settings");
const QLatin1String kSerialNumberKey("serialNumber");
const QLatin1String kFirmwareVersionKey("firmwareVersion");
const QLatin1String kFrequenciesKey("frequencies");

// The registers the settings are written to: the parameter frame's, 7 to 19.

// Reads one key; every message begins with the key's name.
class Reader
{
public:
    // The error string is not owned; it must outlive the Reader, and every failing method writes
    // its message there.
    explicit Reader(QString *error) : error_(error) {}

    // Always returns false, so callers can write `return fail(...)`. For example, key "firmware"
    // with problem "x" gives `"firmware": x`.
    bool fail(const QString &key, const QString &problem)
    {
        *error_ = QStringLiteral("\"%1\": %2").arg(key, problem);
        return false;
    }

    // Only a JSON string passes; a number, null, array or object is refused, and the message names
    // its JSON kind.
    bool text(const QString &key, const QJsonValue &value, QString *out)
    {
        if (!value.isString())
            return fail(key,
                        QStringLiteral("expected a text, got %1").arg(tmx9::jsonKindName(value)));
        *out = value.toString();
        return true;
    }

    // Hex digits, two a byte; any case.
    bool hex(const QString &key, const QJsonValue &value, int maxBytes, QByteArray *out)
    {
        // The regex is static, so it is compiled once. The anchors require the whole text to be
        // digit pairs, so an empty text matches and yields an empty array.
        static const QRegularExpression digits(QStringLiteral("^(?:[0-9A-Fa-f]{2})*$"));
        QString text;
        if (!this->text(key, value, &text))
            return false;
        // An odd number of digits, such as "ABC", fails here, before the length check.
        if (!digits.match(text).hasMatch())
            return fail(key, QStringLiteral("expected hex text, two digits a byte"));
        // Because the digits come in pairs, size / 2 is the exact byte count. With maxBytes 140,
        // 282 digits give "141 bytes, more than the 140 it holds".
        if (text.size() > 2 * maxBytes)
            return fail(key, QStringLiteral("%1 bytes, more than the %2 it holds")
                                 .arg(text.size() / 2)
                                 .arg(maxBytes));
        *out = QByteArray::fromHex(text.toLatin1());
        return true;
    }

    // False when the block ends before register `end` - 1, which `key` writes.
    bool blockHolds(const QString &key, const RadioState &state, int end)
    {
        // `end` is one past the last register written. A block of `size` bytes holds registers 0
        // to size - 1, so it needs size >= end. For example, end 20 with size 19 fails with
        // "registers up to 19".
        const int size = state.parameterBlock().size();
        return size >= end || fail(key, QStringLiteral("a parameter block of %1 bytes is too short "
                                                       "for it (registers up to %2)")
                                            .arg(size)
                                            .arg(end - 1));
    }

    // Gathers every unknown key rather than stopping at the first, and lists the known ones.
    // `where` is written before the message: empty at the top level, and `"settings": ` inside
    // settings.
    bool unknownKeys(const QString &where, const QJsonObject &object, const QStringList &known)
    {
        QStringList unknown;
        for (const QString &key : object.keys()) {
            if (!known.contains(key))
                unknown << QLatin1Char('"') + key + QLatin1Char('"');
        }
        if (unknown.isEmpty())
            return true;
        *error_ = QStringLiteral("%1unknown key%2 %3; the keys are %4")
                      .arg(where, unknown.size() > 1 ? QStringLiteral("s") : QString(),
                           unknown.join(QStringLiteral(", ")), known.join(QStringLiteral(", ")));
        return false;
    }

private:
    QString *error_;
};

// The older channel-table form has one character per byte. Characters above 0xFF would not survive
// toLatin1, so they are refused first. The length is checked later by the caller through
// setChannelRecords.
bool readChannelRecords(Reader &reader, const QJsonValue &value, QByteArray *records)
{
    QString text;
    if (!reader.text(kChannelRecordsKey, value, &text))
        return false;
    for (const QChar c : text) {
        if (c.unicode() > 0xFF)
            return reader.fail(kChannelRecordsKey,
                               QStringLiteral("holds a character that is not one byte"));
    }
    *records = text.toLatin1();
    return true;
}

bool readFrequencies(Reader &reader, const QJsonValue &value, QStringList *frequencies)
{
    const QString key = QStringLiteral("settings.frequencies");
    // A value that is not an array and an array that is too long both get the same message.
    if (!value.isArray() || value.toArray().size() > tmx9::kChannelCount)
        return reader.fail(key, QStringLiteral("expected a list of up to ten texts"));
    const QJsonArray texts = value.toArray();
    // Texts are appended in order, so the list position is the channel index. The first bad
    // element stops the read, and its message names it, for example "settings.frequencies[3]".
    for (int channel = 0; channel < texts.size(); ++channel) {
        const QString name = QStringLiteral("%1[%2]").arg(key).arg(channel);
        QString text;
        if (!reader.text(name, texts.at(channel), &text))
            return false;
        const QString problem = tmx9::frequencyTextProblem(text);
        if (!problem.isEmpty())
            return reader.fail(name, QStringLiteral("\"%1\" %2").arg(text, problem));
        *frequencies << text;
    }
    return true;
}

bool readSettings(Reader &reader, const QJsonValue &value, RadioState *state)
{
    if (!value.isObject())
        return reader.fail(
            kSettingsKey,
            QStringLiteral("expected an object, got %1").arg(tmx9::jsonKindName(value)));
    const QJsonObject object = value.toObject();
    // The known keys are every setting's key, its older spelling where it has one, and
    // "frequencies".
    QStringList known;
    for (const tmx9::Setting &setting : tmx9::settingRows()) {
        known << setting.key;
        if (!setting.oldKey.isEmpty())
            known << setting.oldKey;
    }
    known << kFrequenciesKey;
    if (!reader.unknownKeys(QStringLiteral("\"settings\": "), object, known))
        return false;

    // What the file leaves out stays as the radio holds it; frequencies only when given.
    tmx9::RadioSettings settings = state->settings();
    // Starting from the state's own settings keeps every key the file leaves out. The frequencies
    // are cleared, so without that key setSettings receives an empty list.
    settings.frequencies.clear();
    for (const tmx9::Setting &setting : tmx9::settingRows()) {
        // Earlier versions wrote some keys otherwise; one of the two, not both.
        QLatin1String key = setting.key;
        // When only the older spelling is present, it is read under that name. If both spellings
        // are present, the load is refused rather than one of them being chosen.
        if (!setting.oldKey.isEmpty() && object.contains(setting.oldKey)) {
            if (object.contains(setting.key))
                return reader.fail(QStringLiteral("settings.%1").arg(setting.key),
                                   QStringLiteral("given also as \"%1\", as earlier versions "
                                                  "wrote it; give it once")
                                       .arg(setting.oldKey));
            key = setting.oldKey;
        }
        const QJsonValue text = object.value(key);
        // An undefined value means the key is absent, so the member keeps its current value. The
        // pointer-to-member writes straight into `settings`.
        if (!text.isUndefined() &&
            !reader.text(QStringLiteral("settings.%1").arg(key), text, &(settings.*setting.member)))
            return false;
    }
    if (object.contains(kFrequenciesKey) &&
        !readFrequencies(reader, object.value(kFrequenciesKey), &settings.frequencies))
        return false;

    // Settings are written into the parameter frame, so the block, which may have just been set
    // from "parameterBlock", must reach parameterFrameEnd(). This check runs even when the file
    // gives only frequencies.
    if (!reader.blockHolds(kSettingsKey, *state, tmx9::parameterFrameEnd()))
        return false;
    // Each setting's text must be one of its option texts. If a setting is wrong but the file did
    // not give it, the value came from the block, and the message asks for one of the choices.
    // Otherwise it names the bad text. The first failure stops the loop.
    for (const tmx9::Setting &setting : tmx9::settingRows()) {
        const QString text = settings.*setting.member;
        const QStringList options = tmx9::optionTexts(setting);
        if (options.contains(text))
            continue;
        const QString key = QStringLiteral("settings.%1").arg(setting.key);
        const QString choices = options.join(QStringLiteral(", "));
        if (!object.contains(setting.key) &&
            (setting.oldKey.isEmpty() || !object.contains(setting.oldKey))) // left from the block
            return reader.fail(key,
                               QStringLiteral("the radio holds none of %1; give one").arg(choices));
        return reader.fail(key, QStringLiteral("\"%1\" is not one of %2").arg(text, choices));
    }
    // A radio has no register for a setting newer than itself: it keeps the first option.
    const tmx9::Generation &generation = tmx9::generationOf(state->parameterBlock().size());
    for (const tmx9::Setting &setting : tmx9::settingRows()) {
        const QString first = tmx9::optionTexts(setting).value(0);
        if (generation.registers < setting.sinceRegisters && settings.*setting.member != first)
            return reader.fail(QStringLiteral("settings.%1").arg(setting.key),
                               QStringLiteral("an older radio (fewer than %1 registers) knows "
                                              "only %2")
                                   .arg(setting.sinceRegisters)
                                   .arg(first));
    }
    const tmx9::Setting &leader = tmx9::leadingSetting();
    const tmx9::Setting &limited = tmx9::limitedSetting();
    // setSettings is only reached when ruleProblem finds nothing. Either refusal is reported as
    // the limited setting not going with the leading one. Both act on the copy, so the caller's
    // state stays untouched.
    if (!tmx9::ruleProblem(settings).isEmpty() || !state->setSettings(settings))
        return reader.fail(QStringLiteral("settings.%1").arg(limited.key),
                           QStringLiteral("\"%1\" does not go with %2 \"%3\"")
                               .arg(settings.*limited.member, leader.key, settings.*leader.member));
    return true;
}

// A text that ends in the registers past the block's end would be lost.
bool readText(Reader &reader, const QString &key, const QJsonValue &value, int end,
              RadioState *state, void (RadioState::*set)(const QString &))
{
    // The type is checked before the block length, so a wrong kind of value is reported first. The
    // setter is passed as a member pointer, so one helper serves both text keys.
    QString text;
    if (!reader.text(key, value, &text))
        return false;
    if (!reader.blockHolds(key, *state, end))
        return false;
    (state->*set)(text);
    return true;
}

} // namespace

bool loadState(const QByteArray &json, RadioState *state, QString *error)
{
    QJsonParseError parseError{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // An invalid document is not an object. A parse error reports the byte offset; JSON that
    // parses but is an array or a scalar gets the second message.
    if (!document.isObject()) {
        *error = parseError.error != QJsonParseError::NoError
                     ? QStringLiteral("not JSON: %1 at byte %2")
                           .arg(parseError.errorString())
                           .arg(parseError.offset)
                     : QStringLiteral("expected a JSON object { ... }");
        return false;
    }
    const QJsonObject root = document.object();
    Reader reader(error);
    // The parsed object holds each key only once, so duplicates are looked for in the raw bytes;
    // the first one found is reported.
    const QStringList twice = tmx9::duplicateJsonKeys(json);
    if (!twice.isEmpty())
        return reader.fail(twice.constFirst(), QStringLiteral("given twice; a key may stand once"));
    if (!reader.unknownKeys(QString(), root,
                            {kFirmwareKey, kParameterBlockKey, kChannelTableKey, kChannelRecordsKey,
                             kSettingsKey, kSerialNumberKey, kFirmwareVersionKey}))
        return false;
    // All changes go to this copy; `*state` is assigned only at the end, so any failure leaves it
    // as it was.
    RadioState result = *state;

    if (root.contains(kFirmwareKey)) {
        QString firmware;
        if (!reader.text(kFirmwareKey, root.value(kFirmwareKey), &firmware))
            return false;
        if (firmware == QLatin1String("old"))
            result.setFirmware(Firmware::Old);
        else if (firmware == QLatin1String("new"))
            result.setFirmware(Firmware::New);
        else
            return reader.fail(kFirmwareKey, QStringLiteral("expected \"old\" or \"new\", got "
                                                            "\"%1\"")
                                                 .arg(firmware));
    }
    if (root.contains(kParameterBlockKey)) {
        QByteArray block;
        if (!reader.hex(kParameterBlockKey, root.value(kParameterBlockKey),
                        RadioState::kMaxBlockLength, &block))
            return false;
        // Empty hex text passes hex(), so an empty block has to be refused here.
        if (block.isEmpty())
            return reader.fail(kParameterBlockKey,
                               QStringLiteral("empty; a radio holds at least one register"));
        result.setParameterBlock(block);
    }
    // Both forms at once are refused, and the message points to "channelTable" as the form to
    // keep.
    if (root.contains(kChannelTableKey) && root.contains(kChannelRecordsKey))
        return reader.fail(kChannelRecordsKey,
                           QStringLiteral("give the channel table once, as \"channelTable\""));
    if (root.contains(kChannelTableKey) || root.contains(kChannelRecordsKey)) {
        // The hex form is capped at kChannelTableLength bytes while parsing; the text form is not.
        // For either form, a wrong length makes setChannelRecords fail, and that is reported with
        // the byte count given.
        const bool hex = root.contains(kChannelTableKey);
        const QString key = hex ? kChannelTableKey : kChannelRecordsKey;
        QByteArray records;
        if (hex ? !reader.hex(key, root.value(key), RadioState::kChannelTableLength, &records)
                : !readChannelRecords(reader, root.value(key), &records))
            return false;
        if (!result.setChannelRecords(records))
            return reader.fail(key, QStringLiteral("%1 bytes; the 20 records are %2")
                                        .arg(records.size())
                                        .arg(RadioState::kChannelTableLength));
    }
    // Settings come after the block and the table, so blockHolds and generationOf see the block
    // just loaded.
    if (root.contains(kSettingsKey) && !readSettings(reader, root.value(kSettingsKey), &result))
        return false;
    namespace reg = tmx9::reg;
    // The end passed is the first register plus the length, which is one past the last register
    // that holds the text.
    if (root.contains(kSerialNumberKey) &&
        !readText(reader, kSerialNumberKey, root.value(kSerialNumberKey),
                  reg::kSerialNumber + reg::kSerialNumberLength, &result,
                  &RadioState::setSerialNumber))
        return false;
    if (root.contains(kFirmwareVersionKey) &&
        !readText(reader, kFirmwareVersionKey, root.value(kFirmwareVersionKey),
                  reg::kFirmwareVersion + reg::kFirmwareVersionLength, &result,
                  &RadioState::setFirmwareVersion))
        return false;

    *state = result;
    return true;
}

bool loadStateFile(const QString &path, RadioState *state, QString *error)
{
    QString why;
    const auto json = tmx9::readCappedFile(path, kMaxStateFileBytes, &why);
    // A missing, unreadable or oversized file and a bad document both end up here. The path is put
    // in front of the reason, for example `s.json: "firmware": expected a text, got ...`.
    if (!json || !loadState(*json, state, &why)) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

// Only the block and the channel table are written; firmware is not. The hex is upper-case, and
// loadState accepts either case.
QByteArray stateJson(const RadioState &state)
{
    const auto hex = [](const QByteArray &bytes) {
        return QString::fromLatin1(bytes.toHex().toUpper());
    };
    const QJsonObject root{
        {kParameterBlockKey, hex(state.parameterBlock())},
        {kChannelTableKey, hex(state.channelRecords())},
    };
    return QJsonDocument(root).toJson();
}

bool saveStateFile(const QString &path, const RadioState &state, QString *error)
{
    QString why;
    // The message is the path followed by the reason saveFile gave.
    if (!tmx9::saveFile(path, stateJson(state), &why)) {
        *error = QStringLiteral("%1: %2").arg(path, why);
        return false;
    }
    return true;
}

} // namespace tmx9sim
