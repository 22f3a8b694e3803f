#pragma once

#include <QByteArray>
#include <QLatin1String>
#include <QString>
#include <QStringList>
#include <QVector>
#include <functional>
#include <optional>

// The radio's settings and its generations, as data: everything the tool knows of one setting is
// its row, and everything that differs between the radio's firmware generations is a generation's
// row. Front ends read them; none lists the settings itself.
namespace tmx9 {

struct RadioSettings;

enum class Field {
    WorkMode,
    Protocol,
    Channel,
    Power,
    SerialBaud,
    AirBaud,
    Repeater,
    Modulation,
    FskAirBaud, // the air baud rate as the FSK register holds it: AirBaud's own twin, read only
};

// An option text and the register code it stands for.
struct Code
{
    const char *text;
    unsigned char byte;
    const char *command = nullptr; // the text command that sets the register to it, if one does
};

struct Setting
{
    Field field;
    QLatin1String key;  // in profiles and state files; empty for a register no profile holds
    const char *widget; // the window's combo box
    const char *label;  // the label beside it, and its texts
    const char *english;
    const char *chinese;
    const char *title; // how tmx9ctl's table of a radio names it
    QString RadioSettings::*member;
    int reg;                         // its register
    QVector<Code> codes;             // the codes the register holds, as the reader knows them
    QStringList texts;               // the combo's items in its order; empty: the codes' texts
    QByteArray after = {};           // written after the code: registers not the tool's to choose
    bool written = true;             // in the parameter frame; else changed by text command only
    int sinceRegisters = 0;          // a radio has it from a parameter block this long on
    const char *rule = nullptr;      // the option rule it takes part in
    const char *otherCode = nullptr; // how a code not listed reads; null: unknown
    int codeForOtherTexts = -1;      // written for a text of `texts` that has no code
    bool readAsCharacter = false;    // shown as the register's character, whatever it is
    bool leads = false;              // the option rule's leading setting: others follow its text
    bool followsLeader = false;      // unknown while the leading setting a radio reports is
    QLatin1String oldKey = {};       // also read from state files of earlier versions
    const char *onlyUnder = nullptr; // chosen only while the leader holds this; its box off else
    // A twin register: holds its setting's text while the leader holds this, in place of the
    // setting's own register, and has options of its own.
    const char *holdsUnder = nullptr;
    bool setsLineRate = false; // the radio's own serial rate, which the line has to follow
    // When a parameter response sets its combo, first to last: the leader before a setting whose
    // options it limits, so that the rule may move that one.
    int readStep = 0;
};

// The settings a profile holds, in the window's order (modulation first, work mode last). The
// FSK air baud register is not one: it is AirBaud's, read from another register.
const QVector<Setting> &settingRows();
// Every setting's row, FskAirBaud too.
const Setting &settingRow(Field field);

// Where RadioSettings keeps the text of `field` (AirBaud and FskAirBaud share airBaud).
QString RadioSettings::*settingOf(Field field);

// The settings in the window's order, and in the order a parameter response sets them.
QVector<Field> windowOrder();
QVector<Field> readOrder();

// The settings of the parameter frame, in register order.
QVector<Field> parameterFrameFields();

// The registers only text commands change (twins too), in the table's order.
QVector<Field> commandFields();

// The setting the radio's serial line runs at.
const Setting &lineRateSetting();

// A text command and what it sets: a code of a row.
struct TextCommand
{
    const Setting *row;
    const Code *code;
};
// The text command `line` (CR LF included) is; nullopt for none.
std::optional<TextCommand> textCommandOf(const QByteArray &line);
// Whether a write of `settings` sets `row` by its text command: the leader always, a twin while
// the leader holds its text.
bool setByCommand(const Setting &row, const RadioSettings &settings);
// The text commands a write of `settings` sends after its frames, in order: a twin's once (no
// bytes for a text it has no command for), then the leader's twice, the one the radio switches
// on. Empty when the leader's text has no command.
QVector<QByteArray> textCommands(const RadioSettings &settings);

// One past the last register the parameter frame writes.
int parameterFrameEnd();

// The option texts of a row: its combo's items.
QStringList optionTexts(const Setting &setting);

// The option rules, by name, as rows name them.
inline constexpr char kModulationRule[] =
    "FSK goes with the air baud rates 9600 and 19200, LORA with the others; the work mode is "
    "chosen only under LORA";

// The option rule's leading setting, and the one setting whose options it limits (through twin
// registers).
const Setting &leadingSetting();
const Setting &limitedSetting();
// The options of `row` that go with the leader's text `leaderText`, as the reader knows their
// codes, in the window's order: the twin's that holds it under that text, else its own.
QStringList optionsUnder(const Setting &row, const QString &leaderText);
// The leader's text that goes with the text `text` of `row`: the first for a text no twin holds.
QString leaderTextFor(const Setting &row, const QString &text);
// "airBaud: \"9600\" does not go with modulation \"LORA\", which takes 11000, ...": what breaks
// the option rule, as a message; empty when it holds, or when a text it joins is null or none of
// its options (their own messages say enough).
QString ruleProblem(const RadioSettings &settings);

// Of a setting, the only codes a generation knows, by their texts; the others read as null.
struct KnownCodes
{
    Field field;
    QStringList texts;
};

// A generation of the radio's firmware, told apart by the length of its parameter block.
struct Generation
{
    const char *name;
    const char *lacks;             // what tmx9ctl's table says of the settings it does not have
    int registers;                 // a parameter block of at least this many
    QVector<KnownCodes> knowsOnly; // settings of which it knows only some codes
    int channels;                  // frequencies the tool shows and writes
    double lowestMHz;
    double highestMHz;
};

// Oldest first.
const QVector<Generation> &generations();
// The generation of a parameter block of `registers` registers: the newest that fits.
const Generation &generationOf(int registers);
// Whether a radio of `generation` can report `row` as `reported`: it has no register for a setting
// newer than itself, and of some settings it knows only some codes (the rest read as null).
bool canReport(const Generation &generation, const Setting &row, const QString &reported);
// Completes settings read from a parameter block register by register (`read` gives a row's text
// from its register) as a radio of `generation` means them: a setting newer than the radio is at
// its first option, and a twin's register holds its setting while the leader holds its text.
void settleReading(RadioSettings &settings, const Generation &generation,
                   const std::function<QString(const Setting &)> &read);

} // namespace tmx9
