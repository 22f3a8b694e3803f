/*
 * Builds the byte frames the tool sends to the radio: both request builders lay out header,
 * marker, length and body, append the XOR checksum of all of that, then CR LF; toHexText turns any
 * frame into printable text.
 */
#include "frames.h"

namespace tmx9 {

QByteArray readRequest()
{
    QByteArray frame(kReadHeader);
    frame.append(static_cast<char>(kToolMarker));
    frame.append('\0'); // no body
    frame.append(static_cast<char>(checksum(frame)));
    frame.append(kCrLf);
    return frame;
}

unsigned char checksum(const QByteArray &bytes)
{
    unsigned char sum = 0;
    for (const char byte : bytes)
        sum ^= static_cast<unsigned char>(byte);
    return sum;
}

QByteArray buildWriteFrame(unsigned char startRegister, const QByteArray &data)
{
    // The length byte counts the start register too; anything longer would wrap it.
    if (data.size() > 254)
        return {};
    QByteArray frame(kWriteHeader);
    frame.reserve(data.size() + 10);
    frame.append(static_cast<char>(kToolMarker));
    // Counts the start register plus the data: 13 data bytes give a length byte of 14.
    frame.append(static_cast<char>(data.size() + 1));
    frame.append(static_cast<char>(startRegister));
    frame.append(data);
    frame.append(static_cast<char>(checksum(frame)));
    frame.append(kCrLf);
    return frame;
}

QString toHexText(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

} // namespace tmx9
