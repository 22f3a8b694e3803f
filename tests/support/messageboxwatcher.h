#pragma once

#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVector>
#include <functional>

#include "waits.h"

// Closes every modal message box as soon as it appears and records what it showed, so a test
// never blocks on a box and can check each one afterwards. The tests, the Wine tests and the
// README's pictures (tmx9-shots) all close their boxes with it.
class MessageBoxWatcher : public QObject
{
    Q_OBJECT

public:
    struct Box
    {
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QString title;
        QString text;
        QMessageBox::StandardButtons buttons;
        QWidget *parent = nullptr;
    };

    explicit MessageBoxWatcher(QObject *parent = nullptr);

    const QVector<Box> &boxes() const { return seen; }
    int count() const { return seen.size(); }
    const Box &last() const { return seen.last(); }
    void clear() { seen.clear(); }
    // Processes events until `n` boxes have been seen or `timeoutMs` passed.
    bool waitForCount(int n, int timeoutMs = testwaits::mustHappenMs);
    // The same until a box whose text starts with `start` has been seen since the last clear().
    bool waitForText(const QString &start, int timeoutMs = testwaits::mustHappenMs);
    // Called once for each box, while it is shown, before it is closed: to judge how it looks.
    void setLook(std::function<void(const QMessageBox &box)> look) { this->look = std::move(look); }
    // Milliseconds to leave a box open before closing it (default 0: close at once).
    void setHoldMs(int ms) { holdMs = ms; }

private:
    void poll();

    QTimer timer;
    QVector<Box> seen;
    QMessageBox *current = nullptr;
    qint64 currentSince = 0;
    int holdMs = 0;
    std::function<void(const QMessageBox &box)> look;
};
