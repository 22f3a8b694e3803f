// tmx9ctl's commands against simulated radios on pseudo-terminals, run in-process on the test's
// thread: what read, check, write and default report and send, and read --from-trace.
#include "clifixture.h"
#include "ctlrun.h"
#include "exitstatus.h"
#include "linerecorder.h"
#include "portlist.h"
#include "profile.h"
#include "tracefile.h"

#include "describe.h"
#include "registers.h"
#include "responses.h"
#include "settings.h"
#include "simoptions.h"
#include "simradio.h"
#include "statefile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>
#include <algorithm>
#include <memory>
#include <vector>

using tmx9::RadioSettings;
using tmx9sim::Faults;
using tmx9sim::SimRadio;

Q_DECLARE_METATYPE(Faults)

class CliCommandsTest : public QObject, protected CliFolder
{
    Q_OBJECT

private slots:
    void initTestCase() { setUpFolder(); }

    // Reads a configured radio to JSON, writes that file to a second radio, restores the second
    // radio from the backup the write made, and writes the JSON back onto the first radio. Each
    // step is checked through the simulators' own state as well as through tmx9ctl's output.
    void readToJsonAndWriteItBackUnchanged()
    {
        // The target stays at its starting settings until the write. The check after the restore
        // expects tmx9::defaultSettings(), which is what it held.
        auto source = startRadio();
        auto target = startRadio();
        QVERIFY(source && target);
        QVERIFY(source->setSettings(someSettings()));
        source->setSerialNumber("AB1234");

        // With --json the read is one JSON object. Its serialNumber field carries the value set on
        // the source just above, so the later write has a serial number to leave alone.
        const CtlResult read = ctl({"read", "--port", source->slavePath(), "--json"});
        QVERIFY2(read.status == 0 && read.err.isEmpty(), qPrintable(read.text()));
        QCOMPARE(QJsonDocument::fromJson(read.out.toUtf8()).object().value("serialNumber"),
                 QJsonValue("AB1234"));
        // The read's stdout is saved as a file in the test folder; that path is the profile for
        // both writes below.
        const QString path = file("read.json", read.out.toUtf8());

        // Taken before any write, so the restore can be checked against the target's original
        // channel records.
        const QByteArray targetRecords = target->channelRecords();
        const CtlResult written = ctlTraced({"write", "--port", target->slavePath(), path});
        QVERIFY2(written.status == 0, qPrintable(written.text()));
        // Its rate, 38400, goes last, on its own (this radio hears the link's 115200 as well).
        QCOMPARE(written.outWithoutBackups(),
                 target->slavePath() + ": written, acknowledged and verified; the radio now "
                                       "speaks 38400 baud\n");
        // Settings on both sides are compared through planBytes rather than field by field.
        QCOMPARE(planBytes(target->settings()), planBytes(someSettings()));
        // The serial number in the JSON ("AB1234") is not written: the target keeps its own.
        QCOMPARE(target->serialNumber(), QStringLiteral("SN0001")); // read only

        // What it held before is kept, and puts it back exactly: the radio then reads as the
        // backup, byte for byte, and holds the same channel records.
        QCOMPARE(written.backups().size(), 1);
        // The backup's file name holds the overwritten radio's serial number followed by a hyphen,
        // so it names the target and not the source.
        QVERIFY(written.backups().first().contains("/SN0001-"));
        QFile backup(written.backups().first());
        // Opened now and read only after the restore, so the comparison uses the file as the first
        // write left it.
        QVERIFY(backup.open(QIODevice::ReadOnly));
        // A backup is an ordinary profile: writing it back restores the target.
        const CtlResult restored =
            ctlTraced({"write", "--port", target->slavePath(), written.backups().first()});
        QVERIFY2(restored.status == 0, qPrintable(restored.text()));
        // Byte for byte: a fresh JSON read of the restored radio equals the backup file's
        // contents.
        QCOMPARE(ctl({"read", "--port", target->slavePath(), "--json"}).out.toUtf8(),
                 backup.readAll());
        QCOMPARE(target->channelRecords(), targetRecords);
        QCOMPARE(planBytes(target->settings()), planBytes(tmx9::defaultSettings()));

        // Back onto the radio it came from: nothing changes.
        const QByteArray block = source->parameterBlock();
        const QByteArray records = source->channelRecords();
        const CtlResult again = ctlTraced({"write", "--port", source->slavePath(), path});
        QVERIFY2(again.status == 0, qPrintable(again.text()));
        QCOMPARE(source->parameterBlock(), block);
        QCOMPARE(source->channelRecords(), records);
    }

    // Three fixed seeds make each run draw the same profiles, so a failing row can be repeated
    // exactly.
    void seededRandomProfilesRoundTrip_data()
    {
        QTest::addColumn<quint32>("seed");
        for (quint32 seed : {20240325u, 7u, 1234567u})
            QTest::addRow("seed %u", seed) << seed;
    }

    // On each of four rounds, every setting is drawn at random from its option texts and ten
    // frequencies are drawn inside the range. The profile is written to one radio, then the
    // radio's state and a fresh read are compared with it.
    void seededRandomProfilesRoundTrip()
    {
        QFETCH(quint32, seed);
        QRandomGenerator random(seed);
        // Draws one option uniformly: bounded(n) returns 0 to n-1, so each index of the field's
        // option texts can come up.
        const auto pick = [&](tmx9::Field field) {
            const QStringList texts = tmx9::optionTexts(field);
            return texts.at(random.bounded(texts.size()));
        };
        auto radio = startRadio();
        QVERIFY(radio);
        // All rounds share one radio, so each write starts from what the previous round left on
        // it.
        for (int round = 0; round < 4; ++round) {
            RadioSettings s;
            s.airBaud = pick(tmx9::Field::AirBaud);
            // Modulation is derived rather than drawn. It is FSK only when the drawn air baud is
            // listed under "FSK" in the AirBaud setting row, and LORA otherwise. The profile
            // therefore never pairs a rate with the wrong modulation, which write refuses (see the
            // "FSK with 11000" row below).
            s.modulation = tmx9::optionsUnder(tmx9::settingRow(tmx9::Field::AirBaud), "FSK")
                                   .contains(s.airBaud)
                               ? "FSK"
                               : "LORA";
            s.protocol = pick(tmx9::Field::Protocol);
            s.power = pick(tmx9::Field::Power);
            s.channel = pick(tmx9::Field::Channel);
            s.serialBaud = pick(tmx9::Field::SerialBaud);
            s.repeater = pick(tmx9::Field::Repeater);
            s.workMode = pick(tmx9::Field::WorkMode);
            // bounded(3000001) gives 0 to 3000000. Divided by 1e4 that is 0 to 300.0000, and 200
            // is added, so every frequency lies from 200.0000 to 500.0000 with four decimals. For
            // example, a draw of 1234567 gives "323.4567".
            for (int channel = 0; channel < 10; ++channel)
                s.frequencies << QString::number(200 + random.bounded(3000001) / 1e4, 'f', 4);

            // profileFile turns the drawn settings into a profile file whose path write takes as
            // its argument.
            const CtlResult written = ctl({"write", "--port", radio->slavePath(), profileFile(s)});
            QVERIFY2(written.status == 0, qPrintable(written.text()));
            QCOMPARE(planBytes(radio->settings()), planBytes(s));
            RadioSettings back;
            const CtlResult read = ctl({"read", "--port", radio->slavePath(), "--json"});
            // readProfile returns its problems as a list; an empty list means the JSON from the
            // read parsed with nothing refused.
            QCOMPARE(tmx9::readProfile(read.out.toUtf8(), &back), QStringList());
            QCOMPARE(planBytes(back), planBytes(s));
        }
    }

    // Each row gives an air baud to write to an older radio, the status and message the write must
    // give, and the status of the read that follows.
    void olderRadio_data()
    {
        QTest::addColumn<QString>("airBaud");
        QTest::addColumn<int>("writeStatus");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("readStatus");
        // The write succeeds; modulation is only named as a field the older radio does not report.
        QTest::newRow("18000") << "18000" << 0 << "not report them: modulation\n" << 0;
        // It cannot report 6000: not compared, and a read cannot decode it.
        QTest::newRow("6000") << "6000" << 0 << "not report them: modulation, airBaud\n" << 5;
        // FSK at 9600: the older radio reads back 11000 for airBaud, so verification fails and the
        // write ends with status 7.
        QTest::newRow("FSK") << "9600" << 7 << "airBaud: wrote \"9600\", radio reports \"11000\""
                             << 0;
    }

    // Writes default settings, differing only in air baud and its modulation, to a radio with
    // Firmware::Old, then reads it back.
    void olderRadio()
    {
        QFETCH(QString, airBaud);
        QFETCH(int, writeStatus);
        QFETCH(QString, message);
        QFETCH(int, readStatus);
        auto radio = startRadio();
        QVERIFY(radio);
        radio->setFirmware(tmx9sim::Firmware::Old);
        RadioSettings settings = tmx9::defaultSettings();
        settings.airBaud = airBaud;
        // Modulation follows the rate: FSK only for the 9600 row, LORA for the other two.
        settings.modulation = airBaud == QLatin1String("9600") ? "FSK" : "LORA";

        const CtlResult result =
            ctl({"write", "--port", radio->slavePath(), profileFile(settings)});
        // The message is searched in stdout and stderr together, since a success reports it on one
        // and a mismatch on the other.
        QVERIFY2(result.status == writeStatus && (result.out + result.err).contains(message),
                 qPrintable(result.text()));
        const CtlResult read = ctl({"read", "--port", radio->slavePath()});
        QCOMPARE(read.status, readStatus);
        // In every row the read shows LORA with the older-radio note, whatever modulation was
        // written.
        QVERIFY(read.out.contains("LORA (older radio: LoRa only, not reported)"));
    }

    // Each row is a bad profile and the number of problem lines it must produce. The two rows
    // where the file itself cannot be used give 0, since only the closing line is printed.
    void invalidProfileSendsNothing_data()
    {
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<int>("problems");
        // Rows edit a valid default profile by text replacement, so each row differs from a good
        // profile only by the defect it names.
        const QByteArray good = tmx9::profileJson({tmx9::defaultSettings(), {}, {}});
        QTest::newRow("frequency 600") << QByteArray(good).replace("456.0500", "600") << 1;
        QTest::newRow("FSK with 11000") << QByteArray(good).replace("\"LORA\"", "\"FSK\"") << 1;
        QTest::newRow("two wrong cases")
            << QByteArray(good).replace("\"TX\"", "\"tx\"").replace("\"H\"", "\"h\"") << 2;
        QTest::newRow("not JSON") << QByteArray("power = H\n") << 1;
        // An empty value stands for a file that is never created; the test then points at a path
        // in the folder that does not exist.
        QTest::newRow("no such file") << QByteArray() << 0;
        // One byte over kMaxProfileBytes; the expected 0 problems means it is refused as a whole.
        QTest::newRow("over 1 MiB") << QByteArray(tmx9::kMaxProfileBytes + 1, ' ') << 0;
    }

    // Gives the same bad profile to two ports at once and checks that neither radio sees any
    // traffic.
    void invalidProfileSendsNothing()
    {
        QFETCH(QByteArray, profile);
        QFETCH(int, problems);
        auto first = startRadio();
        auto second = startRadio();
        QVERIFY(first && second);
        const QString path =
            profile.isEmpty() ? dir_.filePath("none.json") : file("bad.json", profile);
        // Created before the run so that it observes any line event tmx9ctl causes during it.
        serialports::LineRecorder line;
        const CtlResult result =
            ctl({"write", "--port", first->slavePath(), "--port", second->slavePath(), path});
        QCOMPARE(result.status, int(tmx9ctl::InvalidProfile));
        // One line per problem plus the closing line. For example, "two wrong cases" gives three
        // lines, and "no such file" gives one.
        QCOMPARE(result.errLines().size(), problems + 1);
        for (const QString &line : result.errLines())
            QVERIFY2(line.startsWith(path + ": "), qPrintable(line));
        // Two possible endings: the validation summary, or the message for a profile file that
        // cannot be opened.
        QVERIFY(result.err.endsWith("nothing was sent to any radio\n") ||
                result.err.endsWith("cannot read the profile: No such file or directory; "
                                    "nothing was sent\n"));
        // Every line is asked for through the engine, which drains before tmx9ctl returns.
        QVERIFY2(line.events().isEmpty(),
                 qPrintable(serialports::LineRecorder::describe(line.events())));
        // The simulators' own traffic logs are empty too, so not a byte reached either port.
        QVERIFY(first->traffic().isEmpty() && second->traffic().isEmpty());
    }

    // Each row sets how the second of two radios differs from the profile, any extra options, the
    // exit status, and the lines expected for the second port.
    void checkWritesNothing_data()
    {
        QTest::addColumn<QString>("second"); // how the second of two radios differs
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("lines"); // the second port's, without the port
        QTest::newRow("both match")
            << "" << QStringList{} << 0 << QStringList{"matches the profile"};
        QTest::newRow("two fields differ")
            << "power, channel 5" << QStringList{} << int(tmx9ctl::VerifyMismatch)
            << QStringList{"power: profile \"L\", radio reports \"H\"",
                           "frequencies[5] (channel 5): profile \"447.5125\", radio reports "
                           "\"459.0500\""};
        QTest::newRow("older radio")
            << "older" << QStringList{} << 0
            << QStringList{"matches the profile; not checked, an older radio does not report "
                           "them: modulation"};
        QTest::newRow("auto: a radio at 19200")
            << "19200" << QStringList{"--baud", "auto"} << int(tmx9ctl::VerifyMismatch)
            << QStringList{"serialBaud: profile \"115200\", radio reports \"19200\""};
        QTest::newRow("unreadable profile")
            << "no profile" << QStringList{} << int(tmx9ctl::InvalidProfile) << QStringList{};
    }

    // Both radios are loaded with the profile, and the second is then changed as the row says.
    // check compares each radio with the profile and must write to neither.
    void checkWritesNothing()
    {
        QFETCH(QString, second);
        QFETCH(QStringList, options);
        QFETCH(int, status);
        QFETCH(QStringList, lines);
        // The profile differs from the defaults in power, channel and frequency 5. Resetting the
        // second radio to defaults and restoring only its channel leaves exactly the two
        // differences the row expects.
        RadioSettings profile = tmx9::defaultSettings();
        profile.power = "L";
        profile.channel = "7";
        profile.frequencies[5] = "447.5125";
        std::unique_ptr<SimRadio> radios[2];
        for (auto &radio : radios) {
            QVERIFY(radio = startRadio());
            QVERIFY(radio->setSettings(profile));
        }
        SimRadio &other = *radios[1];
        if (second == "power, channel 5") {
            QVERIFY(other.setSettings(tmx9::defaultSettings()));
            tmx9sim::RadioState state = other.state();
            state.write(13, "7"); // the same channel
            other.setState(state);
        } else if (second == "older") {
            other.setFirmware(tmx9sim::Firmware::Old);
        } else if (second == "19200") {
            RadioSettings at19200 = profile;
            at19200.serialBaud = "19200";
            QVERIFY(other.setSettings(at19200));
            // This radio is left at 19200. The row's --baud auto is what lets check reach it, and
            // the row expects the difference reported as serialBaud "115200" against "19200".
            other.setAnyBaud(false);
        }
        const QString path = second == "no profile"
                                 ? dir_.filePath("none.json")
                                 : file("check.json", tmx9::profileJson({profile, {}, {}}));
        const CtlResult result = ctl(QStringList{"check", "--port", radios[0]->slavePath(),
                                                 "--port", other.slavePath(), path} +
                                     options);
        QVERIFY2(result.status == status, qPrintable(result.text()));
        QStringList expected = lines;
        // Data rows leave out the port, so each expected line is prefixed here with the second
        // radio's path and ": ".
        expected.replaceInStrings(QRegularExpression("^"), other.slavePath() + ": ");
        // An unreadable profile stops the run before any radio is read, with one line naming the
        // file.
        if (status == int(tmx9ctl::InvalidProfile)) {
            QCOMPARE(result.err, path + ": cannot read the profile: No such file or directory; "
                                        "no radio was read\n");
        } else {
            const QString first = radios[0]->slavePath() + ": matches the profile\n";
            // On a match, both ports' lines go to stdout. On a mismatch, only the first port's
            // match is on stdout and the second port's differences are on stderr.
            QCOMPARE(result.out, status == 0 ? first + expected.join('\n') + '\n' : first);
            QCOMPARE(result.errLines(), status == 0 ? QStringList() : expected);
        }
        // For every row, including mismatches, neither radio received a single write frame.
        for (const auto &radio : radios)
            QCOMPARE(radio->writeFrames(), 0);
    }

    // What the radio holds, but a profile cannot: shown, saved, and status 5.
    void readFlagsWhatAProfileCannotHold_data()
    {
        QTest::addColumn<int>("record"); // the channel record changed, -1: none
        QTest::addColumn<QByteArray>("digits");
        QTest::addColumn<QString>("message");
        QTest::newRow("a negative frequency")
            << 3 << QByteArray("-454050")
            << "frequencies outside 200.0000 to 500.0000 MHz for frequencies[3] (channel 3)";
        QTest::newRow("above 500 MHz")
            << 0 << QByteArray("9999999")
            << "frequencies outside 200.0000 to 500.0000 MHz for frequencies[0] (channel 0)";
    }

    // Overwrites one channel record with digits that no profile can hold, then reads the radio to
    // a file. The read gives status Undecodable and names the record, yet still writes the file,
    // and check refuses that file as a profile.
    void readFlagsWhatAProfileCannotHold()
    {
        QFETCH(int, record);
        QFETCH(QByteArray, digits);
        QFETCH(QString, message);
        auto radio = startRadio();
        QVERIFY(radio);
        QByteArray records = radio->channelRecords();
        // Record r occupies kRecordSize bytes starting at r * kRecordSize; those bytes are
        // replaced by the row's digits.
        records.replace(record * tmx9::kRecordSize, tmx9::kRecordSize, digits);
        QVERIFY(radio->setChannelRecords(records));
        const QString out = dir_.filePath("flagged.json");
        const CtlResult result = ctl({"read", "--port", radio->slavePath(), "--out", out});
        QVERIFY2(result.status == tmx9ctl::Undecodable && result.err.contains(message),
                 qPrintable(result.text()));
        // Despite the failing status, the output file was written.
        QVERIFY(QFileInfo::exists(out));
        // The saved file keeps the out-of-range value, so check treats it as an invalid profile
        // before reading the radio.
        QCOMPARE(ctl({"check", "--port", radio->slavePath(), out}).status,
                 int(tmx9ctl::InvalidProfile));
    }

    // A radio made from a trace reads as the radio that was traced, from the same bytes; a write
    // then takes effect and later reads come from its state.
    void replayedTraceReadsAsTheRadio_data()
    {
        QTest::addColumn<bool>("old");
        QTest::addColumn<QByteArray>("registers"); // register, value pairs
        QTest::addColumn<QByteArray>("channels");  // the channel table; empty: the default
        QTest::addColumn<Faults>("faults");
        QTest::addColumn<bool>("channelTableFirst");
        QTest::addColumn<int>("ports");
        QTest::addColumn<bool>("crLfLater"); // in both radios' responses, once traced
        QByteArray ownChannels;
        // Record k holds 2301250 + 98765 * k, so record 0 is "2301250" and record 1 is "2400015".
        // These differ from the default table, so the replay can be seen to carry the traced
        // radio's own channels.
        for (int record = 0; record < tmx9::kTableRecords; ++record)
            ownChannels += QByteArray::number(2301250 + 98765 * record);
        Faults badChecksum;
        badChecksum.badChecksum = true;
        // Ten bytes, taken by the loop below as five register, value pairs applied to each traced
        // radio's parameter block.
        const QByteArray unshowable{"\x0e\x7a\x0f\x3f\x08\x55\x41\x39\x07\x00", 10};
        QTest::newRow("older radio, channels of its own")
            << true << QByteArray() << ownChannels << Faults() << false << 1 << false;
        QTest::newRow("codes the window cannot show")
            << false << unshowable << QByteArray() << Faults() << false << 1 << false;
        QTest::newRow("wrong checksums, channel table first")
            << true << QByteArray() << ownChannels << badChecksum << true << 1 << false;
        QTest::newRow("two ports")
            << false << unshowable << ownChannels << Faults() << false << 2 << false;
        QTest::newRow("a fault while replaying")
            << false << unshowable << ownChannels << Faults() << false << 1 << true;
    }

    // Traces one read of one or two configured radios and builds a radio from that trace and a
    // state file. The test checks that the saved state, --from-trace and a live read of the replay
    // all match the traced radio, and that a later write changes what the replay answers.
    void replayedTraceReadsAsTheRadio()
    {
        QFETCH(bool, old);
        QFETCH(QByteArray, registers);
        QFETCH(QByteArray, channels);
        QFETCH(Faults, faults);
        QFETCH(bool, channelTableFirst);
        QFETCH(int, ports);
        QFETCH(bool, crLfLater);
        std::vector<std::unique_ptr<SimRadio>> traced;
        QStringList readAll{"read", "--trace", dir_.filePath("recorded.txt")};
        for (int port = 0; port < ports; ++port) {
            traced.push_back(startRadio());
            SimRadio &radio = *traced.back();
            radio.setFirmware(old ? tmx9sim::Firmware::Old : tmx9sim::Firmware::New);
            QByteArray block = radio.parameterBlock();
            // Pairs are read two bytes at a time; i + 1 < size stops before an unpaired last byte,
            // and an empty row leaves the block as it is.
            for (int i = 0; i + 1 < registers.size(); i += 2)
                block[int(registers[i])] = registers[i + 1];
            radio.setParameterBlock(block);
            QVERIFY(channels.isEmpty() || radio.setChannelRecords(channels));
            // Each traced radio gets a distinct serial number, so the replay's source can be
            // picked out below.
            radio.setSerialNumber(QStringLiteral("PORT%1").arg(port));
            radio.setFaults(faults);
            radio.setChannelTableFirst(channelTableFirst);
            readAll << "--port" << radio.slavePath();
        }
        // One read of every port, recorded to recorded.txt. Only the trace matters here, so the
        // status is not checked.
        ctl(readAll);

        tmx9sim::SimOptions options;
        options.replayPath = dir_.filePath("recorded.txt");
        // applySimOptions builds the replay from the trace and saves its state to this path, which
        // is loaded and compared below.
        options.statePath = dir_.filePath("saved.json");
        SimRadio replayed;
        replayed.setAnyBaud(true);
        QString error;
        QVERIFY2(tmx9sim::applySimOptions(options, replayed, &error), qPrintable(error));
        QVERIFY(replayed.start());
        // The replay's serial number shows which traced port it was made from; with two ports this
        // picks the source.
        const auto source = std::find_if(traced.begin(), traced.end(), [&](const auto &radio) {
            return radio->serialNumber() == replayed.serialNumber();
        });
        QVERIFY(source != traced.end());
        tmx9sim::RadioState saved;
        QVERIFY(tmx9sim::loadStateFile(options.statePath, &saved, &error));
        QCOMPARE(saved.parameterBlock(), (*source)->parameterBlock());
        QCOMPARE(saved.channelRecords(), (*source)->channelRecords());

        // The trace alone reads as the radio did, with no port opened.
        const QString tracedPort = (*source)->slavePath();
        const CtlResult direct = ctl({"read", "--port", tracedPort, "--json"});
        const QStringList fromTrace{"read", "--from-trace", dir_.filePath("recorded.txt"),
                                    "--json"};
        // --from-trace with the traced port named gives exactly the text of reading that port
        // live.
        QCOMPARE(ctl(fromTrace + QStringList{"--port", tracedPort}).text(), direct.text());
        const CtlResult anyPort = ctl(fromTrace);
        // Without --port, a trace of one port reads the same, while a trace of two is a usage
        // error naming several ports.
        if (ports == 1)
            QCOMPARE(anyPort.text(), direct.text());
        else
            QVERIFY2(anyPort.status == tmx9ctl::UsageError &&
                         anyPort.err.contains("holds reads of several ports: "),
                     qPrintable(anyPort.text()));

        // Faults set only after the trace was recorded, on the source and the replay alike, so
        // both answer the next read with the same fault.
        if (crLfLater) {
            Faults crLf;
            crLf.crLfInParameters = crLf.crLfInChannelTable = true;
            (*source)->setFaults(crLf);
            replayed.setFaults(crLf);
        }
        // Reads one radio while tracing to its own file and replaces the port path by "PORT", so
        // output from two ports can be compared as text.
        const auto readTraced = [&](SimRadio &radio, const QString &trace) {
            CtlResult result = ctl({"read", "--trace", trace, "--port", radio.slavePath()});
            result.out.replace(radio.slavePath(), "PORT");
            result.err.replace(radio.slavePath(), "PORT");
            return result;
        };
        const CtlResult original = readTraced(**source, dir_.filePath("original.txt"));
        const CtlResult replay = readTraced(replayed, dir_.filePath("replay.txt"));
        // The replay gives the same output and, below, sends the same bytes as the radio it was
        // traced from.
        QCOMPARE(replay.text(), original.text());
        const QList<QByteArray> received =
            testtrace::bytesOf(dir_.filePath("replay.txt"), tmx9::Direction::FromRadio);
        QCOMPARE(received,
                 testtrace::bytesOf(dir_.filePath("original.txt"), tmx9::Direction::FromRadio));

        // Faults cleared, so the write below is not disturbed by the fault set above.
        replayed.setFaults(Faults());
        RadioSettings other = someSettings();
        other.serialBaud = "115200"; // a new rate is a write of its own
        // Codes that are none of the options would be no backup: written without one.
        ctl({"write", "--no-backup", "--port", replayed.slavePath(), profileFile(other)});
        // The write took effect: the replay's channel records no longer match the source's.
        QVERIFY(replayed.channelRecords() != (*source)->channelRecords());
        readTraced(replayed, dir_.filePath("after.txt"));
        const QList<QByteArray> after =
            testtrace::bytesOf(dir_.filePath("after.txt"), tmx9::Direction::FromRadio);
        // The later read is answered from the replay's current state, so its responses are built
        // from the written block and records.
        QVERIFY(after.contains(tmx9sim::parameterResponse(replayed.parameterBlock())));
        QVERIFY(after.contains(tmx9sim::channelTableResponse(replayed.channelRecords())));

        // An option that changes the radio ends the recording before the first read.
        options.serialNumber = "OTHER1";
        SimRadio renamed;
        renamed.setAnyBaud(true);
        QVERIFY(tmx9sim::applySimOptions(options, renamed, &error) && renamed.start());
        readTraced(renamed, dir_.filePath("renamed.txt"));
        QVERIFY(testtrace::bytesOf(dir_.filePath("renamed.txt"), tmx9::Direction::FromRadio)
                    .contains(tmx9sim::parameterResponse(renamed.parameterBlock())));
    }

    void fromTraceRefusals_data()
    {
        QTest::addColumn<QByteArray>("log");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // One FromRadio trace line carrying a parameter response built from 69 identical bytes. It
        // gives the parameters but no channel table, which the second refusal needs.
        const QByteArray parameters =
            tmx9::formatTraceLine(tmx9::Direction::FromRadio, 1000000,
                                  tmx9sim::parameterResponse(QByteArray(69, '\x31')), "p")
                .toUtf8();
        // A profile is not a trace: it holds no parameter response, so it is refused with status
        // 2.
        QTest::newRow("a profile") << tmx9::profileJson({tmx9::defaultSettings(), {}, {}}) << 2
                                   << "no complete parameter response from the radio";
        QTest::newRow("no channel table")
            << tmx9::formatTraceNote(tmx9::openedNote("/dev/ttyUSB0", 115200)).toUtf8() + '\n' +
                   parameters + '\n'
            << 2 << "no complete channel table response from the radio";
        // An empty value means no file is created; only the start of the message is fixed, since
        // the system's error text follows.
        QTest::newRow("no such file") << QByteArray() << 2 << "cannot read the log: ";
    }

    void fromTraceRefusals()
    {
        QFETCH(QByteArray, log);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString path = log.isEmpty() ? dir_.filePath("none.txt") : file("log.txt", log);
        const CtlResult result = ctl({"read", "--from-trace", path});
        // Each refusal starts its error with the path and ": ", and nothing is written to stdout.
        QVERIFY2(result.status == status && result.err.startsWith(path + ": " + message),
                 qPrintable(result.text()));
        QVERIFY(result.out.isEmpty());
    }

    // ports must list the simulated radio's terminal, which opens, and not the missing path, and
    // the name it lists must work as --port.
    void portsListsOnlyWhatOpens()
    {
        auto radio = startRadio();
        QVERIFY(radio);
        // Not a stopped radio's terminal: a test beside this one may be given its number again.
        const QStringList candidates{radio->slavePath(), "/nonexistent/tty"};
        // The candidate list is replaced for one run and emptied right after, so the second ports
        // run below finds no candidates at all.
        serialports::setCandidateSource([candidates] { return candidates; });
        const CtlResult listed = ctl({"ports"});
        serialports::setCandidateSource([] { return QStringList(); });
        // mid(5) drops the leading "/dev/", so "/dev/pts/3" is listed as "pts/3". This relies on
        // the slave path starting with "/dev/".
        const QString name = radio->slavePath().mid(5); // "pts/N", as the window lists it
        QCOMPARE(listed.out, name + '\n');
        QCOMPARE(ctl({"read", "--port", name}).status, 0); // a name is a usable --port

        // With no candidates, ports still exits with status 0, prints nothing on stdout and gives
        // its reason on stderr.
        const CtlResult none = ctl({"ports"});
        QVERIFY(none.status == 0 && none.out.isEmpty());
        QVERIFY(none.err.contains("no serial port can be opened"));
    }
};

// A test main with no GUI application. The .moc include is needed because the Q_OBJECT class is
// declared in this file.
QTEST_GUILESS_MAIN(CliCommandsTest)
#include "tst_cli_commands.moc"
