/*
 * Builds the user-facing texts that several commands share: a port that cannot be opened, a port
 * lost during an exchange, a write cut short, and a rate search that found no radio. Each one
 * fills a fixed sentence with QString::arg. The lost and cut-short texts take the link's
 * lostReason(). The search texts list tmx9::kSearchRates in order, alongside tmx9::kSearchWaitMs.
 */
#include "messages.h"

#include "radiolink.h"
#include "registers.h"

#include <QStringList>

namespace tmx9ctl {

QString openMessage(const QString &error)
{
    return QStringLiteral("cannot open the port (%1): check its name (tmx9ctl ports lists the "
                          "ports that can be opened), that no other program uses it, and that "
                          "you may use serial ports (group dialout)")
        .arg(error);
}

QString lostMessage(const RadioLink &link)
{
    return QStringLiteral("the port failed during the exchange (%1): check the cable and that "
                          "the radio stays connected")
        .arg(link.lostReason());
}

QString cutShortMessage(const RadioLink &link, const QString &where, const QString &backup)
{
    // A single multi-argument arg() fills %1, %2 and %3 in one pass, so a '%' followed by a digit
    // inside `where` or the lost reason is not substituted a second time.
    return QStringLiteral(
               "the write was cut short %1: the port failed during the exchange (%2), so "
               "the radio may hold part of the write; %3; check the cable and that the "
               "radio stays connected")
        .arg(where, link.lostReason(), backup);
}

QString searchRatesText()
{
    QStringList rates;
    for (const int rate : tmx9::kSearchRates)
        rates << QString::number(rate);
    return rates.join(QStringLiteral(", "));
}

QString noRadioMessage()
{
    // The rates text holds only digits, commas and spaces, so the chained second arg() cannot land
    // on a placeholder inside it.
    return QStringLiteral("no radio answered at any rate (%1 baud, %2 ms each): check that the "
                          "radio is on and connected to this port")
        .arg(searchRatesText())
        .arg(tmx9::kSearchWaitMs);
}

} // namespace tmx9ctl
