#include "platform/FreeMemory.h"

#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

// Long enough that a sitting's next key usually comes first.
constexpr int settleMilliseconds = 2000;

} // namespace

void FreeMemory::releaseSoon()
{
#if defined(__GLIBC__)
    // Lives as long as the program.
    static QTimer* const settled = [] {
        auto* timer = new QTimer;
        timer->setSingleShot(true);
        timer->setTimerType(Qt::CoarseTimer);
        timer->setInterval(settleMilliseconds);
        QObject::connect(
            timer, &QTimer::timeout, [] { static_cast<void>(QtConcurrent::run([] { malloc_trim(0); })); });
        return timer;
    }();
    settled->start();
#endif
}
