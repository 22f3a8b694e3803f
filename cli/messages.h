#pragma once

#include "printable.h"

#include <QString>

namespace tmx9ctl {

class RadioLink;

// Texts that more than one command says.

QString openMessage(const QString &error);
QString lostMessage(const RadioLink &link);
// A port lost while frames of a write went out: `where` says after which ("after frame 3 of 6 of
// the write"), `backup` how to put back what the radio held.
QString cutShortMessage(const RadioLink &link, const QString &where, const QString &backup);
QString noRadioMessage();
// "115200, 38400, 19200, 9600, 4800": the rates a search tries, in its order.
QString searchRatesText();

} // namespace tmx9ctl
