/*
 * Holds one process-wide flag for whether motion is reduced. An environment variable, when set,
 * decides its starting value and the desktop is not asked; otherwise the flag follows the
 * desktop's settings portal over the session bus. The first reads and later change signals both
 * pass through `apply`, which turns a known key's value into the flag, and `setReduced` signals
 * only real changes.
 */
#include "motion/Motion.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QJSEngine>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");

const QString gnomeGroup = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeKey = QStringLiteral("enable-animations");
const QString kdeGroup = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeKey = QStringLiteral("AnimationDurationFactor");

// The portal wraps the value in one or two variants, depending on its version.
QVariant unwrapped(QVariant value)
{
    while (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>())
        value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

} // namespace

Motion& Motion::shared()
{
    static Motion* motion = new Motion();
    return *motion;
}

Motion* Motion::create(QQmlEngine*, QJSEngine*)
{
    // Without this the QML engine would own the object and delete it, though C++ callers share it.
    QJSEngine::setObjectOwnership(&shared(), QJSEngine::CppOwnership);
    return &shared();
}

Motion::Motion()
{
    // Only "1" reduces motion; any other value, even "true" or an empty one, leaves it full.
    if (qEnvironmentVariableIsSet("VARNHOLT_REDUCE_MOTION"))
        m_reduced = qEnvironmentVariable("VARNHOLT_REDUCE_MOTION") == QLatin1StringView("1");
    else
        followDesktop();
}

void Motion::setReduced(bool reduced)
{
    if (m_reduced == reduced)
        return;
    m_reduced = reduced;
    emit reducedChanged();
}

void Motion::followDesktop()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribed before the reads below, so a change made in between is not missed. The slot is
    // matched by its text at run time, so its name and parameter types must agree with
    // `settingChanged`.
    bus.connect(portalService, portalPath, portalInterface, QStringLiteral("SettingChanged"), this,
        SLOT(settingChanged(QString, QString, QDBusVariant)));
    readSetting(gnomeGroup, gnomeKey);
    readSetting(kdeGroup, kdeKey);
}

void Motion::readSetting(const QString& group, const QString& key)
{
    QDBusMessage message
        = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, QStringLiteral("Read"));
    message << group << key;
    // Asynchronous, so construction does not wait for the portal to answer.
    auto* watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, group, key] {
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        // A desktop without the key answers with an error: nothing changes.
        if (!reply.isError())
            apply(group, key, reply.value().variant());
        watcher->deleteLater();
    });
}

void Motion::settingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    apply(group, key, value.variant());
}

void Motion::apply(const QString& group, const QString& key, const QVariant& value)
{
    const QVariant plain = unwrapped(value);
    // GNOME's key says animations are on, hence the negation: false gives reduced. KDE's is a
    // factor, and only exactly 0 reduces; 0.5 does not.
    if (group == gnomeGroup && key == gnomeKey && plain.canConvert<bool>())
        setReduced(!plain.toBool());
    else if (group == kdeGroup && key == kdeKey && plain.canConvert<double>())
        setReduced(plain.toDouble() == 0.0);
}
