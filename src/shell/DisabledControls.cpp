#include "shell/DisabledControls.h"

#include <QAccessible>
#include <QQuickItem>

namespace {

// Qt Quick's interface of a control, answering as it does but for the state, which says
// "disabled" while the control is.
class DisabledAwareControl : public QAccessibleInterface
{
public:
    explicit DisabledAwareControl(QAccessibleInterface* quick)
        : m_quick(quick)
    {
    }

    bool isValid() const override { return m_quick->isValid(); }
    QObject* object() const override { return m_quick->object(); }
    QWindow* window() const override { return m_quick->window(); }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        return m_quick->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return m_quick->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return m_quick->childAt(x, y); }
    QAccessibleInterface* parent() const override { return m_quick->parent(); }
    QAccessibleInterface* child(int index) const override { return m_quick->child(index); }
    int childCount() const override { return m_quick->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override { return m_quick->indexOfChild(child); }
    QString text(QAccessible::Text kind) const override { return m_quick->text(kind); }
    void setText(QAccessible::Text kind, const QString& text) override { m_quick->setText(kind, text); }
    QRect rect() const override { return m_quick->rect(); }
    QAccessible::Role role() const override { return m_quick->role(); }
    QColor foregroundColor() const override { return m_quick->foregroundColor(); }
    QColor backgroundColor() const override { return m_quick->backgroundColor(); }
    void* interface_cast(QAccessible::InterfaceType type) override { return m_quick->interface_cast(type); }
    void virtual_hook(int id, void* data) override { m_quick->virtual_hook(id, data); }

    QAccessible::State state() const override
    {
        QAccessible::State state = m_quick->state();
        if (const auto* item = qobject_cast<const QQuickItem*>(m_quick->object()); item && !item->isEnabled())
            state.disabled = true;
        return state;
    }

private:
    QAccessibleInterface* m_quick; // Qt's accessibility cache owns it
};

// Asked before Qt Quick's factory (the last installed is asked first): for a control, Qt Quick's
// interface of it, got from Qt Quick with this factory set aside, wrapped.
QAccessibleInterface* disabledAwareControl(const QString& className, QObject* object)
{
    if (!object || !object->inherits("QQuickControl")
        || className != QLatin1String(object->metaObject()->className()))
        return nullptr;
    QAccessible::removeFactory(&disabledAwareControl);
    QAccessibleInterface* quick = QAccessible::queryAccessibleInterface(object);
    QAccessible::installFactory(&disabledAwareControl);
    return quick ? new DisabledAwareControl(quick) : nullptr;
}

} // namespace

namespace DisabledControls {

void install()
{
    QAccessible::installFactory(&disabledAwareControl);
}

} // namespace DisabledControls
