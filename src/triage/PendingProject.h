#pragma once

#include <QList>
#include <QString>
#include <QtQml/qqmlregistration.h>

// One subfolder of the project waiting for its key, as the subfolder picker shows it.
struct RoleChoice
{
    Q_GADGET
    QML_VALUE_TYPE(roleChoice)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)

public:
    QString id;
    QString key; // upper case
    QString label;

    friend bool operator==(const RoleChoice&, const RoleChoice&) = default;
};

struct RoleChoiceList
{
    Q_GADGET
    QML_FOREIGN(QList<RoleChoice>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(RoleChoice)
};

// The project a digit picked, waiting for the letter of a subfolder; empty `id` while none waits.
struct PendingProject
{
    Q_GADGET
    QML_VALUE_TYPE(pendingProject)
    Q_PROPERTY(QString id MEMBER id CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(int colorIndex MEMBER colorIndex CONSTANT)
    Q_PROPERTY(QList<RoleChoice> roles MEMBER roles CONSTANT)
    Q_PROPERTY(QString suggestedRoleID MEMBER suggestedRoleID CONSTANT)

public:
    QString id;
    QString name;
    int colorIndex = 0;
    QList<RoleChoice> roles;
    QString suggestedRoleID; // the subfolder the looked-at card would go to

    friend bool operator==(const PendingProject&, const PendingProject&) = default;
};
