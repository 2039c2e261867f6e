#pragma once

#include <QFuture>
#include <QObject>
#include <QPointer>
#include <QPromise>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <memory>

// Waits until `holds()` is true, looking again each time `sender` emits `changed`, or until the
// sender is gone. The signal is heard at once, not through the event loop: a signal emitted twice
// in one turn of the loop would otherwise leave a queued call for a wait that is already over.
template<typename Sender, typename Signal, typename Holds>
QCoro::Task<> until(Sender* sender, Signal changed, Holds holds)
{
    const QPointer<Sender> watched(sender);
    while (watched && !holds()) {
        const auto told = std::make_shared<QPromise<void>>();
        told->start();
        const QFuture<void> done = told->future();
        const auto tell = [told] {
            if (!told->future().isFinished())
                told->finish();
        };
        const QMetaObject::Connection change = QObject::connect(sender, changed, sender, tell);
        const QMetaObject::Connection gone = QObject::connect(sender, &QObject::destroyed, tell);
        co_await done;
        QObject::disconnect(change);
        QObject::disconnect(gone);
    }
}
