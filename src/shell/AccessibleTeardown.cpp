#include "shell/AccessibleTeardown.h"

#include <QAccessible>
#include <QQuickItem>

namespace {

QAccessible::UpdateHandler bridge = nullptr;

void tellOnlyOfShownItems(QAccessibleEvent* event)
{
    if (const auto* item = qobject_cast<const QQuickItem*>(event->object()); item && !item->window())
        return;
    if (bridge) {
        bridge(event);
        return;
    }
    // Without a handler of its own the event goes to the desktop's bridge: let it through once.
    QAccessible::installUpdateHandler(nullptr);
    QAccessible::updateAccessibility(event);
    QAccessible::installUpdateHandler(&tellOnlyOfShownItems);
}

} // namespace

namespace AccessibleTeardown {

void install()
{
    bridge = QAccessible::installUpdateHandler(&tellOnlyOfShownItems);
}

} // namespace AccessibleTeardown
