/*
 * Polls every 5 ms for a visible modal QMessageBox. The first poll that finds a new box records it
 * once and passes it to the look callback. Once it has been open holdMs, the watcher clicks the
 * box's first button, or rejects a box that has none. The waits spin the event loop until the
 * recorded boxes meet their condition.
 */
#include "messageboxwatcher.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QTest>

#include <algorithm>

MessageBoxWatcher::MessageBoxWatcher(QObject *parent) : QObject(parent)
{
    timer.setInterval(5);
    connect(&timer, &QTimer::timeout, this, &MessageBoxWatcher::poll);
    timer.start();
}

void MessageBoxWatcher::poll()
{
    auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    if (!box || !box->isVisible())
        return;
    // current keeps a held box from being recorded again on each poll.
    if (box != current) {
        current = box;
        currentSince = QDateTime::currentMSecsSinceEpoch();
        Box record;
        record.icon = box->icon();
        record.title = box->windowTitle();
        record.text = box->text();
        record.buttons = box->standardButtons();
        record.parent = box->parentWidget();
        seen.push_back(record);
        if (look)
            look(*box);
    }
    // With holdMs 0, the poll that records a box also closes it.
    if (QDateTime::currentMSecsSinceEpoch() - currentSince < holdMs)
        return;
    current = nullptr;
    const auto buttons = box->buttons();
    if (!buttons.isEmpty())
        buttons.first()->click();
    else
        box->reject();
}

bool MessageBoxWatcher::waitForCount(int n, int timeoutMs)
{
    // seen is emptied by clear(), so n counts the boxes since then.
    return QTest::qWaitFor([&] { return seen.size() >= n; }, timeoutMs);
}

bool MessageBoxWatcher::waitForText(const QString &start, int timeoutMs)
{
    return QTest::qWaitFor(
        [&] {
            return std::any_of(seen.cbegin(), seen.cend(),
                               [&](const Box &box) { return box.text.startsWith(start); });
        },
        timeoutMs);
}
