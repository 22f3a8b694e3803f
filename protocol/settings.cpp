/*
 * Builds the table of the radio's settings once and answers every question about them from it:
 * orderings, the parameter frame's span, the option rule, text commands and firmware generations.
 * makeRows lays out nine rows, with the FSK air baud twin last, then fills in per-field flags;
 * allRows caches that table, and settingRows is the same table without its last row. The option
 * rule ties Modulation (the leader) to AirBaud, whose FSK codes live in the twin's register 66 and
 * share the airBaud member. Lookups return references into these static tables, so they stay valid
 * for the whole run.
 */
#include "settings.h"

#include "plans.h"
#include "registers.h"

#include <algorithm>

namespace tmx9 {

namespace {

QVector<Setting> makeRows()
{
    using L = QLatin1String;
    // The combo's six air rates, shared by AirBaud and its twin: four have codes in the LoRa
    // register, and 9600 and 19200 have codes only in the FSK one.
    const QStringList airBauds{"11000", "18000", "6000", "3500", "9600", "19200"};
    // clang-format off
    // field, key, combo, label, English, Chinese, tmx9ctl's title, member, register, codes,
    // combo items when not the codes' texts, bytes after the code
    QVector<Setting> rows{
        {Field::Modulation, L("modulation"), "com_2", "label_4", "Modulation Type", "调制方式",
         "Modulation", &RadioSettings::modulation, 65,
         {{"LORA", 0x30, "$$01SET LORA\r\n"}, {"FSK", 0x31, "$$01SET FSK\r\n"}}, {}},
        {Field::Protocol, L("protocol"), "com_3", "label_5", "Protocol", "协议类型",
         "Protocol", &RadioSettings::protocol, 8,
         {{"MAC", 0x31}, {"TT450S", 0x32}, {"Transparent", 0x33}, {"South", 0x34}},
         {"Transparent", "TT450S", "MAC", "South"}, QByteArray("\x32\xFF\xFF\xFF", 4)},
        {Field::Power, L("power"), "com_4", "label_6", "Power", "功率",
         "Power", &RadioSettings::power, 14, {{"H", 0xFF}, {"L", 0x00}}, {}},
        {Field::Channel, L("currentChannel"), "com_5", "label_7", "Channel", "当前信道",
         "Current channel", &RadioSettings::channel, 13,
         {{"0", 0x30}, {"1", 0x31}, {"2", 0x32}, {"3", 0x33}, {"4", 0x34},
          {"5", 0x35}, {"6", 0x36}, {"7", 0x37}, {"8", 0x38}, {"9", 0x39}}, {}},
        {Field::AirBaud, L("airBaud"), "com_6", "label_8", "Air BaudRate", "空中波特率",
         "Air baud rate", &RadioSettings::airBaud, 16,
         {{"11000", 0x31}, {"18000", 0x34}, {"6000", 0x40}, {"3500", 0x23}}, airBauds},
        {Field::SerialBaud, L("serialBaud"), "com_7", "label_9", "SerialPort BaudRate", "串口波特率",
         "Serial baud rate", &RadioSettings::serialBaud, 15,
         {{"115200", 0x35}, {"38400", 0x33}, {"9600", 0x31}, {"19200", 0x32}},
         {"115200", "38400", "19200", "9600"}},
        {Field::Repeater, L("repeater"), "com_8", "label_22", "Repeater", "中继",
         "Repeater", &RadioSettings::repeater, 17, {{"disable", 0x00}, {"enable", 0x01}}, {},
         QByteArray("\x01\x01", 2)},
        {Field::WorkMode, L("workMode"), "com_9", "label_25", "Work Mode", "工作模式",
         "Work mode", &RadioSettings::workMode, 7, {{"TX", 0x30}, {"RX", 0x31}}, {}},
        // Not a profile's: the air baud rate as the FSK register holds it.
        {Field::FskAirBaud, L(), "com_6", "label_8", "Air BaudRate", "空中波特率",
         "Air baud rate", &RadioSettings::airBaud, 66,
         {{"9600", 0x30, "$$01SET AIRBT 9600\r\n"}, {"19200", 0x31, "$$01SET AIRBT 19200\r\n"}},
         airBauds},
    };
    // clang-format on
    // The order a parameter response sets the combos in.
    const Field readOrder[] = {Field::Channel,  Field::Repeater,   Field::Power,
                               Field::WorkMode, Field::SerialBaud, Field::Modulation,
                               Field::Protocol, Field::AirBaud};
    // A field absent from readOrder gets the array's length as its readStep, so FskAirBaud gets 8
    // and sorts after AirBaud's 7; Channel gets 0.
    for (Setting &row : rows) {
        row.readStep = int(std::find(std::begin(readOrder), std::end(readOrder), row.field) -
                           std::begin(readOrder));
        switch (row.field) {
        case Field::Modulation:
        case Field::FskAirBaud:
            // Modulation and the twin are changed only by text command, never in the parameter
            // frame, and a radio has them only from a newer-length block on.
            row.written = false;
            row.sinceRegisters = kNewerBlockLength;
            row.rule = kModulationRule;
            row.leads = row.field == Field::Modulation;
            if (row.field == Field::FskAirBaud)
                row.holdsUnder = "FSK";
            break;
        case Field::AirBaud:
            row.rule = kModulationRule;
            row.codeForOtherTexts = 0x31; // an FSK rate leaves the LoRa register at 11000
            row.followsLeader = true;
            break;
        case Field::Protocol:
            row.followsLeader = true;
            break;
        case Field::SerialBaud:
            row.setsLineRate = true;
            break;
        case Field::WorkMode:
            row.rule = kModulationRule;
            row.onlyUnder = "LORA";
            break;
        case Field::Power:
            row.otherCode = "H";
            break;
        case Field::Channel:
            row.readAsCharacter = true;
            row.oldKey = L("channel");
            break;
        default:
            break;
        }
    }
    return rows;
}

const QVector<Setting> &allRows()
{
    // Built on the first call; a function-local static is initialized once, even when several
    // threads reach it together.
    static const QVector<Setting> rows = makeRows();
    return rows;
}

} // namespace

const QVector<Setting> &settingRows()
{
    static const QVector<Setting> rows = [] {
        QVector<Setting> rows = allRows();
        // Relies on FskAirBaud being the table's last row; if it moved, a profile setting would be
        // dropped instead.
        rows.removeLast();
        return rows;
    }();
    return rows;
}

const Setting &settingRow(Field field)
{
    // Searches the twin too; each of the nine Field values has a row, so the end is not reached
    // for any of them.
    for (const Setting &row : allRows()) {
        if (row.field == field)
            return row;
    }
    Q_UNREACHABLE();
}

QString RadioSettings::*settingOf(Field field)
{
    return settingRow(field).member;
}

namespace {

// The fields of the rows `keep` takes, ordered by `key`; ties keep the window's order.
template <typename Keep, typename Key> QVector<Field> fieldsBy(Keep keep, Key key)
{
    QVector<const Setting *> rows;
    for (const Setting &row : settingRows()) {
        if (keep(row))
            rows << &row;
    }
    // stable_sort keeps the table's order among equal keys, which windowOrder uses by giving every
    // row the same key.
    std::stable_sort(rows.begin(), rows.end(),
                     [&](const Setting *a, const Setting *b) { return key(*a) < key(*b); });
    QVector<Field> fields;
    for (const Setting *row : rows)
        fields << row->field;
    return fields;
}

} // namespace

QVector<Field> readOrder()
{
    // Traced through the table: Channel, Repeater, Power, WorkMode, SerialBaud, Modulation,
    // Protocol, AirBaud.
    return fieldsBy([](const Setting &) { return true; },
                    [](const Setting &row) { return row.readStep; });
}

QVector<Field> windowOrder()
{
    return fieldsBy([](const Setting &) { return true; }, [](const Setting &) { return 0; });
}

QVector<Field> parameterFrameFields()
{
    // Modulation is not written, so this gives WorkMode 7, Protocol 8, Channel 13, Power 14,
    // SerialBaud 15, AirBaud 16, Repeater 17.
    return fieldsBy([](const Setting &row) { return row.written; },
                    [](const Setting &row) { return row.reg; });
}

QVector<Field> commandFields()
{
    QVector<Field> fields;
    // Walks allRows rather than settingRows, so the twin is included: the result is Modulation,
    // then FskAirBaud.
    for (const Setting &row : allRows()) {
        if (!row.written)
            fields << row.field;
    }
    return fields;
}

int parameterFrameEnd()
{
    int end = 0;
    for (const Setting &row : settingRows()) {
        if (row.written)
            end = std::max(end, row.reg + 1 + int(row.after.size()));
    }
    return end;
}

QStringList optionTexts(const Setting &setting)
{
    // Protocol and SerialBaud reorder their codes here, and AirBaud adds 9600 and 19200, which its
    // own register has no code for.
    if (!setting.texts.isEmpty())
        return setting.texts;
    QStringList texts;
    for (const Code &code : setting.codes)
        texts << QString::fromUtf8(code.text);
    return texts;
}

namespace {

// The first row that `keep` takes, twins too.
template <typename Keep> const Setting &rowWhere(Keep keep)
{
    for (const Setting &row : allRows()) {
        if (keep(row))
            return row;
    }
    Q_UNREACHABLE();
}

} // namespace

const Setting &leadingSetting()
{
    return rowWhere([](const Setting &row) { return row.leads; });
}

const Setting &limitedSetting()
{
    const Setting &twin = rowWhere([](const Setting &row) { return row.holdsUnder != nullptr; });
    // The twin shares its member with AirBaud, which comes earlier in the table, so the row
    // returned is AirBaud, not the twin.
    return rowWhere([&](const Setting &row) { return row.member == twin.member; });
}

const Setting &lineRateSetting()
{
    return rowWhere([](const Setting &row) { return row.setsLineRate; });
}

QStringList optionsUnder(const Setting &row, const QString &leaderText)
{
    // Stays on the row itself when no twin holds it under leaderText, as for AirBaud under LORA.
    const Setting *holder = &row;
    for (const Setting &twin : allRows()) {
        if (twin.holdsUnder && twin.member == row.member &&
            leaderText == QLatin1String(twin.holdsUnder))
            holder = &twin;
    }
    // From the codes the reader knows, so the rule cannot drift from the register map.
    QStringList texts;
    // Keeps the texts, in window order, that the holder has a code for: AirBaud under FSK gives
    // 9600, 19200; under LORA it gives 11000, 18000, 6000, 3500.
    for (const QString &text : optionTexts(row)) {
        for (const Code &code : holder->codes)
            if (text == QLatin1String(code.text))
                texts << text;
    }
    return texts;
}

QString leaderTextFor(const Setting &row, const QString &text)
{
    // AirBaud "9600" is among the twin's FSK options, so "FSK" is returned; "11000", or a row with
    // no twin, falls through to the leader's first code, "LORA".
    for (const Setting &twin : allRows()) {
        if (twin.holdsUnder && twin.member == row.member &&
            optionsUnder(row, QLatin1String(twin.holdsUnder)).contains(text))
            return QString::fromUtf8(twin.holdsUnder);
    }
    return QString::fromUtf8(leadingSetting().codes.first().text);
}

QString ruleProblem(const RadioSettings &settings)
{
    const Setting &leader = leadingSetting();
    const Setting &limited = limitedSetting();
    const QString &leaderText = settings.*leader.member;
    const QString &text = settings.*limited.member;
    // A null or unlisted text is left to other checks, so no rule message is given for it.
    if (!optionTexts(leader).contains(leaderText) || !optionTexts(limited).contains(text))
        return {};
    const QStringList options = optionsUnder(limited, leaderText);
    if (options.contains(text))
        return {};
    // For modulation "LORA" with airBaud "9600" this reads: airBaud: "9600" does not go with
    // modulation "LORA", which takes 11000, 18000, 6000, 3500.
    return QStringLiteral("%1: \"%2\" does not go with %3 \"%4\", which takes %5")
        .arg(limited.key, text, leader.key, leaderText, options.join(QStringLiteral(", ")));
}

std::optional<TextCommand> textCommandOf(const QByteArray &line)
{
    // An exact byte match, CR LF included, over every row's codes, the twin's too; the returned
    // pointers point into the static table.
    for (const Setting &row : allRows()) {
        for (const Code &code : row.codes) {
            if (code.command && line == code.command)
                return TextCommand{&row, &code};
        }
    }
    return std::nullopt;
}

bool setByCommand(const Setting &row, const RadioSettings &settings)
{
    if (row.leads)
        return true;
    // Besides the leader, only a twin can be true here: FskAirBaud while the modulation text is
    // FSK.
    return row.holdsUnder && settings.*leadingSetting().member == QLatin1String(row.holdsUnder);
}

namespace {

// The text command of `row` for `text`; empty when it has none.
QByteArray commandFor(const Setting &row, const QString &text)
{
    for (const Code &code : row.codes) {
        if (code.command && text == QLatin1String(code.text))
            return code.command;
    }
    return {};
}

} // namespace

QVector<QByteArray> textCommands(const RadioSettings &settings)
{
    const Setting &leader = leadingSetting();
    // A modulation text without a command, null included, makes the whole list empty.
    const QByteArray switches = commandFor(leader, settings.*leader.member);
    if (switches.isEmpty())
        return {};
    QVector<QByteArray> commands;
    for (const Setting &row : allRows()) {
        // With FSK and airBaud 19200 the result is the AIRBT 19200 command, then SET FSK twice;
        // with LORA it is SET LORA twice. A twin text with no command, such as 11000 under FSK,
        // adds an empty entry.
        if (!row.leads && !row.written && setByCommand(row, settings))
            commands << commandFor(row, settings.*row.member);
    }
    return commands << switches << switches;
}

const QVector<Generation> &generations()
{
    // Kept oldest first: generationOf scans from the end and depends on this order.
    static const QVector<Generation> rows{
        {"older",
         "older radio: LoRa only, not reported",
         kOlderBlockLength,
         {{Field::AirBaud, {"11000", "18000"}}},
         kChannelCount,
         200.0,
         500.0},
        {"newer", nullptr, kNewerBlockLength, {}, kChannelCount, 200.0, 500.0},
    };
    return rows;
}

const Generation &generationOf(int registers)
{
    const QVector<Generation> &rows = generations();
    // Stops before index 0, so a block shorter than every threshold still falls to the oldest
    // generation.
    for (int i = rows.size() - 1; i > 0; --i) {
        if (registers >= rows.at(i).registers)
            return rows.at(i);
    }
    return rows.first();
}

bool canReport(const Generation &generation, const Setting &row, const QString &reported)
{
    // A row newer than the block, such as Modulation on a block shorter than its sinceRegisters,
    // cannot be reported at all.
    if (generation.registers < row.sinceRegisters)
        return false;
    for (const KnownCodes &known : generation.knowsOnly) {
        // Only whether the field is listed matters here: a listed field is reportable exactly when
        // the text read for it is not null.
        if (known.field == row.field)
            return !reported.isNull();
    }
    return true;
}

void settleReading(RadioSettings &settings, const Generation &generation,
                   const std::function<QString(const Setting &)> &read)
{
    // Walks profile rows only, so the twin's sinceRegisters plays no part; on a shorter block
    // Modulation is set to its first code, LORA.
    for (const Setting &row : settingRows()) {
        if (generation.registers < row.sinceRegisters)
            settings.*row.member = QString::fromUtf8(row.codes.first().text);
    }
    // Read after the first loop: on a radio without Modulation the leader has just become LORA, so
    // the twin's register is not used.
    const QString leaderText = settings.*leadingSetting().member;
    for (const Setting &row : allRows()) {
        // Under FSK, the airBaud text read from register 16 is replaced by read(FskAirBaud), the
        // value from register 66.
        if (row.holdsUnder && leaderText == QLatin1String(row.holdsUnder))
            settings.*row.member = read(row);
    }
}

} // namespace tmx9
