#pragma once

#include <QQmlEngine>
#include <QStringList>

// Collects every warning a QML engine reports while the object lives.
class QmlWarnings
{
public:
    explicit QmlWarnings(QQmlEngine& engine);
    ~QmlWarnings();

    QStringList messages() const;
    // Forgets the warnings so far: for a test that expected them.
    void clear() { m_messages.clear(); }

private:
    mutable QStringList m_messages;
};
