#pragma once

#include <QDBusVariant>
#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

// Whether animations are reduced. Follows the desktop's setting (GNOME's "enable-animations",
// KDE's animation speed at zero) through the settings portal, and changes with it while the
// program runs. $VARNHOLT_REDUCE_MOTION ("1" or "0") overrides the desktop, for tests.
class Motion : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool reduced READ reduced NOTIFY reducedChanged)

public:
    static Motion& shared();
    static Motion* create(QQmlEngine*, QJSEngine*);

    bool reduced() const { return m_reduced; }
    void setReduced(bool reduced);

signals:
    void reducedChanged();

private:
    Motion();
    void followDesktop();
    void readSetting(const QString& group, const QString& key);
    void apply(const QString& group, const QString& key, const QVariant& value);

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    bool m_reduced = false;
};
