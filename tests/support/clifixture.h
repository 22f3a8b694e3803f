#pragma once

// What the tests of tmx9ctl against simulated radios share: radios that hear any rate, a
// configuration unlike the defaults, and a folder of the test's own.

#include "plans.h"
#include "portlist.h"
#include "profile.h"
#include "simradio.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

// These radios hear any rate: the tests set rates in profiles without meaning to switch.
inline std::unique_ptr<tmx9sim::SimRadio> startRadio()
{
    auto radio = std::make_unique<tmx9sim::SimRadio>();
    radio->setAnyBaud(true);
    return radio->start() ? std::move(radio) : nullptr;
}

inline tmx9::RadioSettings someSettings()
{
    tmx9::RadioSettings s{"FSK", "MAC", "L", "7", "19200", "38400", "enable", "RX", {}};
    for (int channel = 0; channel < 10; ++channel)
        s.frequencies << QString::number(410.0125 + 7.5 * channel, 'f', 4);
    return s;
}

// Every setting, as the bytes that would write it: equal bytes, equal settings.
inline QByteArray planBytes(const tmx9::RadioSettings &settings)
{
    QByteArray bytes;
    for (const tmx9::PlanStep &step : tmx9::writeConfigPlan(settings))
        bytes += step.bytes;
    return bytes;
}

// A test's folder for its files and for the backups of what its writes overwrite, and no port of
// this machine: a test class derives from it (after QObject) and calls setUpFolder() from its
// initTestCase().
class CliFolder
{
protected:
    void setUpFolder()
    {
        QVERIFY(dir_.isValid());
        // Backups of what the writes overwrite go here, however the test is run.
        qputenv("XDG_DATA_HOME", dir_.filePath("data").toLocal8Bit());
        // No test may list, let alone open, a port of this machine.
        serialports::setCandidateSource([] { return QStringList(); });
    }

    QString profileFile(const tmx9::RadioSettings &settings)
    {
        return file("profile.json", tmx9::profileJson({settings, {}, {}}));
    }

    QString file(const QString &name, const QByteArray &content)
    {
        QFile f(dir_.filePath(name));
        return f.open(QIODevice::WriteOnly) && f.write(content) >= 0 ? f.fileName() : QString();
    }

    QTemporaryDir dir_;
};
