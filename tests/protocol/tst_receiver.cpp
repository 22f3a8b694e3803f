/*
 * Tests the receiving side of the radio protocol: how cut lines are classified, how parameter and
 * channel-table responses decode, and how a byte stream is cut into CR LF lines under a cap on
 * pending bytes. The helpers build lines to feed. response() makes a parameter response with
 * chosen registers and its checksum, and channelResponse() makes a channel-table line padded to
 * 140 record bytes. feed() drives appendReceived, takeLine, settle and dropUnterminated per chunk,
 * in the order a port reader calls them. It records the lines, the discarded bytes and the largest
 * buffer left between chunks, and the data-driven slots compare these with each row's
 * expectations.
 */
#include "frames.h"
#include "receiver.h"

#include <QtTest>

#include <initializer_list>
#include <utility>

using namespace tmx9;

// Registers LineKind as a meta-type so it can be a QTest data column and be passed through QFETCH
// and QCOMPARE.
Q_DECLARE_METATYPE(tmx9::LineKind)

namespace {

// Builds a parameter response of `length` register bytes, all zero except the listed registers.
// For example, response(3, {{1, 0x31}, {5, 0x32}}) gives the header, a length byte of 3, body 00
// 31 00 and a checksum; register 5 is skipped because it is past the length.
QByteArray response(int length, std::initializer_list<std::pair<int, unsigned char>> registers)
{
    QByteArray body(length, '\0');
    for (const auto &[reg, value] : registers) {
        if (reg < length) // registers from N on are not sent
            body[reg] = static_cast<char>(value);
    }
    // char(length) keeps the low byte, so N=255 is sent as the byte 0xFF.
    QByteArray line = QByteArray("$$RI\xB1") + char(length) + body;
    // The checksum covers header, length byte and body, and is appended with no CR LF, because
    // these rows stand for lines already cut by the receiver.
    return line + char(checksum(line));
}

QByteArray channelResponse(const QByteArray &records)
{
    // The length byte is 0x8C, which matches the 140 bytes the records are padded to with 0xFF.
    // leftJustified does not truncate, so longer record data is kept whole.
    QByteArray line = QByteArray("$$RI\xB1\x8C", 6) + records.leftJustified(140, '\xFF');
    return line + char(checksum(line));
}

// Each record is seven ASCII digits, 4000000 + i * 10000, which the rows expect to decode as
// 400.0000 + i MHz: i = 1 gives "4010000", shown as 401.0000. Twenty records fill the 140 bytes
// exactly.
QByteArray validRecords(int count)
{
    QByteArray records;
    for (int i = 0; i < count; ++i)
        records += QByteArray::number(4000000 + i * 10000);
    return records;
}

// Modulation, protocol, air baud, work mode, power, serial baud, repeater, channel, SN, firmware.
QString summary(const ParameterReport &r)
{
    // isNull, not isEmpty: an undecoded setting shows as "-", while channel, serial number and
    // firmware are joined as they are, so an empty one leaves nothing between its bars.
    const auto show = [](const QString &text) { return text.isNull() ? "-" : text; };
    const RadioSettings &s = r.settings;
    return QStringList{show(s.modulation), show(s.protocol),   show(s.airBaud),  show(s.workMode),
                       show(s.power),      show(s.serialBaud), show(s.repeater), s.channel,
                       r.serialNumber,     r.firmware}
        .join('|');
}

// What feed() saw over all chunks, for the slots to check.
struct Received
{
    QByteArrayList lines;
    QByteArray rest; // received bytes still waiting for a line end
    // Largest buffer size after settle, over all chunks, not counting a trailing CR; the slots
    // check it never exceeds kMaxPendingBytes.
    int largestPending = 0;
    int discarded = 0; // bytes the receiver reported thrown away
};

// One buffer and one head persist across all chunks, as in a reading loop; each chunk is appended,
// drained of complete lines, then compacted before the pending size is measured.
Received feed(const QByteArrayList &chunks)
{
    Received received;
    QByteArray bytes;
    int head = 0;
    for (const QByteArray &chunk : chunks) {
        QByteArray discarded;
        // Bytes thrown away to keep the buffer under the cap are reported through the pointer;
        // only their count is kept.
        appendReceived(bytes, head, chunk, &discarded);
        received.discarded += discarded.size();
        // Takes every complete line now in the buffer, so a chunk holding 500 lines yields all 500
        // before the next chunk.
        while (const auto line = takeLine(bytes, head))
            received.lines << *line;
        // Compacts consumed bytes away so the pending measure counts only what still waits;
        // takeLineClampsHead shows it also resets head to 0.
        settle(bytes, head);
        // A final CR waits for its LF and is no content.
        const int pending = bytes.size() - (bytes.endsWith('\r') ? 1 : 0);
        received.largestPending = std::max(received.largestPending, pending);
    }
    // Whatever never got its CR LF when the input ends.
    received.rest = dropUnterminated(bytes, head);
    return received;
}

} // namespace

// Each slot with a _data partner runs once per row that the partner adds.
class ReceiverTest : public QObject
{
    Q_OBJECT

private slots:
    void classifyLines_data();
    void classifyLines();
    void parameterResponses_data();
    void parameterResponses();
    void channelTables_data();
    void channelTables();
    void lineCutting_data();
    void lineCutting();
    void floodIsCapped_data();
    void floodIsCapped();
    void crLfInsideBody();
    void takeLineClampsHead();
};

void ReceiverTest::classifyLines_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<LineKind>("kind");

    // Well-formed lines to vary: a parameter response of length 69 with all registers zero, and a
    // table of twenty valid records.
    const QByteArray params = response(69, {});
    const QByteArray table = channelResponse(validRecords(20));
    QTest::addRow("parameter response") << params << LineKind::Parameters;
    QTest::addRow("channel table response") << table << LineKind::ChannelTable;
    // The length byte decides: a parameter-style line with length 0x8C and an all-zero body counts
    // as a channel table.
    QTest::addRow("length byte 8C wins") << response(0x8C, {}) << LineKind::ChannelTable;
    // These rows fix precedence. A response header at the start wins over a later $$RJ, and a
    // header not at the start drops the line even when $$RJ is present. Only in a line without a
    // header does $$RJ anywhere make an acknowledgement, as the "ack anywhere" row shows.
    QTest::addRow("table not at start") << "x" + table << LineKind::Dropped;
    QTest::addRow("table not at start, with $$RJ") << "x" + table + "$$RJ" << LineKind::Dropped;
    QTest::addRow("parameters with $$RJ") << params + "$$RJ" << LineKind::Parameters;
    QTest::addRow("parameters not at start, with $$RJ") << "x$$RJ" + params << LineKind::Dropped;
    // chopped(2) removes the CR LF so the echo matches a cut line; the echoed read request is
    // dropped, while the echoed write frame is expected as WriteAck.
    QTest::addRow("own read request echoed") << readRequest().chopped(2) << LineKind::Dropped;
    QTest::addRow("own write frame echoed")
        << buildWriteFrame(0x07, "0").chopped(2) << LineKind::WriteAck;
    QTest::addRow("ack anywhere") << QByteArray("noise$$RJ") << LineKind::WriteAck;
    QTest::addRow("text command reply") << QByteArray("$$01SET LORA OK") << LineKind::Dropped;
    QTest::addRow("empty") << QByteArray() << LineKind::Dropped;
}

// Classification is tested alone here; decoding is in parameterResponses and channelTables.
void ReceiverTest::classifyLines()
{
    QFETCH(QByteArray, line);
    QFETCH(LineKind, kind);
    QCOMPARE(classify(line), kind);
}

void ReceiverTest::parameterResponses_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("expected");

    // Each expected string is the ten summary fields in the order noted above summary(). The N in
    // each row name is the length byte, which decides which registers exist and how some are read.
    QTest::addRow("N=68 is LORA, register 65 ignored, 6000 unknown")
        << response(68, {{65, 0x31}, {16, 0x40}, {8, 0x32}}) << "LORA|TT450S|-|-|L|-|disable|||";
    QTest::addRow("N=68 knows 18000")
        << response(68, {{16, 0x34}}) << "LORA|-|18000|-|L|-|disable|||";
    QTest::addRow("N=69 FSK: protocol and register 66")
        << response(69, {{65, 0x31}, {66, 0x31}, {8, 0x34}, {16, 0x23}})
        << "FSK|South|19200|-|L|-|disable|||";
    QTest::addRow("N=69 LORA knows 6000")
        << response(69, {{65, 0x30}, {16, 0x40}, {8, 0x31}}) << "LORA|MAC|6000|-|L|-|disable|||";
    QTest::addRow("N=69 unknown modulation")
        << response(69, {{65, 0x32}, {16, 0x31}, {8, 0x33}}) << "-|-|-|-|L|-|disable|||";
    // Per these rows, power shows H for any nonzero register 14 tried (0x80, 0xFF, 0x01) and L for
    // zero, while other out-of-table codes show "-".
    QTest::addRow("codes outside the tables")
        << response(69, {{65, 0x30}, {7, 0x32}, {14, 0x80}, {15, 0x34}, {17, 0x02}})
        << "LORA|-|-|-|H|-|-|||";
    QTest::addRow("every setting")
        << response(69, {{65, 0x30}, {7, 0x31}, {8, 0x33}, {13, '7'}, {14, 0xFF}, {15, 0x35}})
        << "LORA|Transparent|-|RX|H|115200|disable|7||";
    // Firmware text starts at register 60 and stops at the first zero byte, so the 'x' at 63 is
    // never shown.
    QTest::addRow("firmware ends at a zero byte")
        << response(69, {{60, 'V'}, {61, '2'}, {62, 0}, {63, 'x'}, {65, 0x31}, {66, 0x30}})
        << "FSK|-|9600|-|L|-|disable|||V2";
    // Serial-number bytes from register 35 are read as UTF-8: C3 A9 becomes é, followed by 'e'.
    QTest::addRow("UTF-8 serial number")
        << response(60, {{35, 0xC3}, {36, 0xA9}, {37, 'e'}}) << "LORA|-|-|-|L|-|disable||ée|";
    // A length of 30 reaches none of the text registers, so serial number and firmware are empty,
    // yet registers 7 to 17 still decode.
    QTest::addRow("N=30: no text registers, 7-17 decoded")
        << response(30, {{7, 0x30}, {13, '3'}, {15, 0x33}, {17, 0x01}})
        << "LORA|-|-|TX|L|38400|enable|3||";
    // Registers 38 and 39 are never sent, because response() drops them, so the serial number
    // stops at "ABC".
    QTest::addRow("N=38: serial number cut at N")
        << response(38, {{35, 'A'}, {36, 'B'}, {37, 'C'}, {38, 'D'}, {39, 'E'}})
        << "LORA|-|-|-|L|-|disable||ABC|";
    // With only 15 registers, register 14 is the last one present and sets power to H; registers
    // 15 to 17 read as zero.
    QTest::addRow("N=15: registers from 15 on count as zero")
        << response(15, {{7, 0x31}, {14, 0x01}}) << "LORA|-|-|RX|H|-|disable|||";
    // Too short for the length byte: nothing is shown.
    QTest::addRow("N=69, checksum missing") << response(69, {{65, 0x31}}).chopped(1) << QString();
    // The largest length a single byte allows.
    QTest::addRow("N=255 complete") << response(255, {{65, 0x30}}) << "LORA|-|-|-|L|-|disable|||";
    // No registers at all still decodes, giving the zero-register defaults.
    QTest::addRow("N=0 complete") << response(0, {}) << "LORA|-|-|-|L|-|disable|||";
    QTest::addRow("N=0, checksum missing") << response(0, {}).chopped(1) << QString();
    // Only the header: no length byte to read, so no report, although the slot still expects it to
    // be classified as Parameters.
    QTest::addRow("no length byte") << QByteArray("$$RI\xB1") << QString();
}

// Classification is checked first, so a decoding failure cannot hide a wrong classification; a
// null QString stands for "no report".
void ReceiverTest::parameterResponses()
{
    QFETCH(QByteArray, line);
    QFETCH(QString, expected);
    QCOMPARE(classify(line), LineKind::Parameters);
    const auto report = decodeParameters(line);
    QCOMPARE(report ? summary(*report) : QString(), expected);
}

void ReceiverTest::channelTables_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QStringList>("frequencies");

    // 400.0000 through 419.0000, four decimals, matching validRecords(20).
    QStringList twenty;
    for (int i = 0; i < 20; ++i)
        twenty << QString::number(400 + i, 'f', 4);
    // The checksum byte after the 140 record bytes is not read as a record.
    QTest::addRow("twenty records, checksum no record")
        << channelResponse(validRecords(20)) << twenty;
    // Seven 0xFF bytes form one record that ends the table; the three valid records after it are
    // not listed.
    QTest::addRow("FF record stops")
        << channelResponse(validRecords(2) + QByteArray(7, '\xFF') + validRecords(3))
        << QStringList{"400.0000", "401.0000"};
    // "5000000" decodes as 500.0000 and keeps its place before 400.0000.
    QTest::addRow("500.0000 is a frequency")
        << channelResponse("5000000" + validRecords(1)) << QStringList{"500.0000", "400.0000"};
    // Per the row name, a record whose leading digit is not 2, 3, 4, 8 or 9 ends decoding, so the
    // valid record after it is never reached.
    QTest::addRow("record without 2 3 4 8 9 stops")
        << channelResponse("1000000" + validRecords(1)) << QStringList{};
    // An unparsable record is skipped rather than ending the table; the next one is still listed.
    QTest::addRow("unparsable record skipped")
        << channelResponse("45x0500" + validRecords(1)) << QStringList{"400.0000"};
    // The explicit size 7 keeps the embedded zero byte in the record, and a record read as
    // infinity is skipped like an unparsable one.
    QTest::addRow("inf is no frequency") << channelResponse(QByteArray("inf\0"
                                                                       "234",
                                                                       7) +
                                                            validRecords(1))
                                         << QStringList{"400.0000"};
    // Built by hand, with no padding and no checksum: the six digits after the one record make no
    // full seven-byte record and are ignored.
    QTest::addRow("partial record ignored")
        << QByteArray("$$RI\xB1\x8C", 6) + validRecords(1) + "454050" << QStringList{"400.0000"};
}

void ReceiverTest::channelTables()
{
    QFETCH(QByteArray, line);
    QFETCH(QStringList, frequencies);
    QCOMPARE(decodeChannelTable(line), frequencies);
}

void ReceiverTest::lineCutting_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArrayList>("lines");
    QTest::addColumn<QByteArray>("rest");

    // The line completes only when the LF arrives in the fourth chunk; "next" has no line end and
    // is returned as the rest.
    QTest::addRow("fragments") << QByteArrayList{"$$R", "J\x01", "\r", "\nnext"}
                               << QByteArrayList{"$$RJ\x01"} << QByteArray("next");
    // Only the CR LF pair ends a line; a lone CR or LF is kept as content.
    QTest::addRow("lone CR and LF stay in the line")
        << QByteArrayList{"a\rb\nc\r\n"} << QByteArrayList{"a\rb\nc"} << QByteArray();
    QTest::addRow("empty lines") << QByteArrayList{"\r\n\r\n"} << QByteArrayList{"", ""}
                                 << QByteArray();

    QByteArray burst;
    QByteArrayList burstLines;
    // All 500 lines arrive in one chunk and must come out in order from a single feed step.
    for (int i = 0; i < 500; ++i) {
        burstLines << "line " + QByteArray::number(i);
        burst += burstLines.last() + "\r\n";
    }
    QTest::addRow("500 lines in one chunk") << QByteArrayList{burst} << burstLines << QByteArray();

    const QByteArray table = channelResponse(validRecords(20));
    QByteArrayList pieces;
    // The table line is 6 + 140 + 1 = 147 bytes, so this makes 29 pieces of 5 bytes and a last
    // piece of 2.
    for (int at = 0; at < table.size(); at += 5)
        pieces << table.mid(at, 5);
    QTest::addRow("channel table in 5-byte pieces")
        << pieces + QByteArrayList{"\r\n"} << QByteArrayList{table} << QByteArray();

    // What waits when the port closes is what was received: not the stand-in of the discard.
    QTest::addRow("unterminated after a flood")
        << QByteArrayList{QByteArray(kMaxPendingBytes + 10, 'y'), "tail"} << QByteArrayList{}
        << QByteArray("tail");

    // A 600-byte line split into two halves still arrives as one line.
    const QByteArray longLine(600, 'x');
    QTest::addRow("600-byte line") << QByteArrayList{longLine.left(300), longLine.mid(300) + "\r\n"}
                                   << QByteArrayList{longLine} << QByteArray();

    // Around the cap, cut before the CR, between CR and LF, and after the LF. A line that fits
    // the cap survives any cut; a longer one survives only when it arrives whole.
    const std::pair<const char *, int> cuts[] = {
        {"before CR", 0}, {"between CR and LF", 1}, {"after LF", 2}};
    // Line sizes just below, at and just above the cap, each cut at three points around its CR LF.
    for (const int size : {kMaxPendingBytes - 1, kMaxPendingBytes, kMaxPendingBytes + 1}) {
        const QByteArray line(size, 'x');
        const QByteArray stream = line + "\r\nnext\r\n";
        for (const auto &[where, offset] : cuts) {
            // A line longer than the cap survives only when the first chunk already holds its CR
            // LF (offset 2). Otherwise the row expects a one-byte line holding a zero byte in its
            // place, followed by "next". For size kMaxPendingBytes + 1 cut before the CR, the
            // first chunk overflows the cap and is discarded.
            const bool survives = size <= kMaxPendingBytes || offset == 2;
            QTest::addRow("%d-byte line, cut %s", size, where)
                << QByteArrayList{stream.left(size + offset), stream.mid(size + offset)}
                << QByteArrayList{survives ? line : QByteArray(1, '\0'), "next"} << QByteArray();
        }
    }
}

// Beyond lines and rest, every row also checks that no chunk left more than kMaxPendingBytes
// waiting.
void ReceiverTest::lineCutting()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArrayList, lines);
    QFETCH(QByteArray, rest);

    const Received received = feed(chunks);
    QCOMPARE(received.lines, lines);
    QCOMPARE(received.rest, rest);
    QVERIFY(received.largestPending <= kMaxPendingBytes);
}

void ReceiverTest::floodIsCapped_data()
{
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QList<LineKind>>("kinds");
    // discarded is the total byte count appendReceived reported over all chunks.
    QTest::addColumn<int>("discarded"); // as reported, for the traffic log

    // A discarded flood must not let the rest of its line pass for a response.
    const QByteArray params = response(69, {{65, 0x31}});
    // Two complete parameter responses; after a flood, the first of them ends the flood's line.
    const QByteArray twoResponses = params + "\r\n" + params + "\r\n";
    // The 10000 bytes go in one chunk and are all counted as discarded; the first response shares
    // the flood's line and is dropped, and only the second decodes.
    QTest::addRow("flood, then responses")
        << QByteArrayList{QByteArray(10000, 'x'), twoResponses}
        << QList<LineKind>{LineKind::Dropped, LineKind::Parameters} << 10000;
    // 3000 chunks of "abc", 9000 bytes; the comment below splits them as 1366 + 1366 + 268 = 3000
    // chunks, with 2 × 1366 × 3 = 8196 bytes reported.
    QByteArrayList trickle;
    for (int i = 0; i < 3000; ++i)
        trickle << "abc";
    // Two discards of 1366 chunks each (the second not counting the stand-in of the first); the
    // last 268 chunks begin the line that the responses end.
    QTest::addRow("flood in small chunks, then responses")
        << trickle + QByteArrayList{twoResponses}
        << QList<LineKind>{LineKind::Dropped, LineKind::Parameters} << 2 * 1366 * 3;
    // A flood of '$' characters, which could begin a header, still must not merge with the
    // response after it.
    QTest::addRow("flood of '$', then responses")
        << QByteArrayList{QByteArray(5000, '$'), twoResponses}
        << QList<LineKind>{LineKind::Dropped, LineKind::Parameters} << 5000;
    // The LF of the flood's CR LF arrives with the next chunk.
    QTest::addRow("flood ending in CR")
        << QByteArrayList{QByteArray(10000, 'x') + "\r", "\n" + twoResponses}
        << QList<LineKind>{LineKind::Dropped, LineKind::Parameters, LineKind::Parameters} << 10000;
}

// Only the kinds of the lines are compared, plus the cap and the discarded count.
void ReceiverTest::floodIsCapped()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QList<LineKind>, kinds);
    QFETCH(int, discarded);

    const Received received = feed(chunks);
    QList<LineKind> got;
    for (const QByteArray &line : received.lines)
        got << classify(line);
    QCOMPARE(got, kinds);
    QVERIFY(received.largestPending <= kMaxPendingBytes);
    QCOMPARE(received.discarded, discarded);
}

// The radio has no escaping: a CR LF in a body ends the line there.
void ReceiverTest::crLfInsideBody()
{
    // Registers 20 and 21 hold CR LF, so the parameter line is cut after register 19: it still
    // starts like a parameter response but is too short to decode. The rest of its body becomes a
    // dropped line.
    const QByteArray params = response(69, {{20, '\r'}, {21, '\n'}, {65, 0x31}});
    // The table is cut after two records: the first part decodes to those two frequencies, and the
    // remainder is dropped.
    const QByteArray table = channelResponse(validRecords(2) + "\r\n" + validRecords(5));
    const Received received = feed({params + "\r\n" + table + "\r\n"});

    QCOMPARE(received.lines.size(), 4);
    QCOMPARE(classify(received.lines[0]), LineKind::Parameters);
    QVERIFY(!decodeParameters(received.lines[0]));
    QCOMPARE(classify(received.lines[1]), LineKind::Dropped);
    QCOMPARE(decodeChannelTable(received.lines[2]), (QStringList{"400.0000", "401.0000"}));
    QCOMPARE(classify(received.lines[3]), LineKind::Dropped);
}

// takeLine is expected to treat a negative head as 0 and a head past the end as "no line", and
// settle to clear the buffer and reset head when head is past its end.
void ReceiverTest::takeLineClampsHead()
{
    const QByteArray bytes("ab\r\ncd");
    int head = -5;
    QCOMPARE(takeLine(bytes, head), std::optional<QByteArray>("ab"));
    // 4 is the position just past "ab\r\n".
    QCOMPARE(head, 4);
    head = 1000;
    QVERIFY(!takeLine(bytes, head));
    QByteArray copy = bytes;
    settle(copy, head);
    QCOMPARE(head, 0);
    QVERIFY(copy.isEmpty());
}

// No QApplication is created, since only core types are used; the .moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_APPLESS_MAIN(ReceiverTest)
#include "tst_receiver.moc"
