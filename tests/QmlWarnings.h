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

private:
    mutable QStringList m_messages;
};
