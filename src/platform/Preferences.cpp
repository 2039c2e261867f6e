/*
 * Looks a setting up first in the INI store and then in the in-memory defaults. setValue and
 * remove both compare what value() gives before with the result, so valueChanged reports a change
 * in what callers see, not each write to the file.
 */
#include "platform/Preferences.h"

Preferences& Preferences::shared()
{
    // Never deleted, so code that runs during static destruction can still use it.
    static Preferences* preferences = new Preferences();
    return *preferences;
}

Preferences::Preferences()
    : m_settings(std::make_unique<QSettings>(
        QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Varnholt"), QStringLiteral("Varnholt")))
{ }

Preferences::Preferences(const QString& filePath, QObject* parent)
    : QObject(parent)
    , m_settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{ }

void Preferences::registerDefaults(const QVariantMap& defaults)
{
    for (auto it = defaults.constBegin(); it != defaults.constEnd(); ++it)
        m_defaults.insert(it.key(), it.value());
}

QVariant Preferences::value(const QString& key) const
{
    const QVariant fallback = m_defaults.value(key);
    const QVariant stored = m_settings->value(key);
    if (!stored.isValid())
        return fallback;
    // INI files store text; give callers the type of the registered default.
    if (fallback.isValid() && stored.metaType() != fallback.metaType()) {
        // With a bool default, the stored text "true" comes back as true; text that can't become
        // the default's type gives the default.
        QVariant converted = stored;
        if (converted.convert(fallback.metaType()))
            return converted;
        return fallback;
    }
    return stored;
}

void Preferences::setValue(const QString& key, const QVariant& newValue)
{
    // A value equal to the default is still stored when the key has none, though without a signal.
    if (m_settings->contains(key) && value(key) == newValue)
        return;
    const QVariant before = value(key);
    m_settings->setValue(key, newValue);
    m_settings->sync();
    if (before != newValue)
        emit valueChanged(key);
}

void Preferences::remove(const QString& key)
{
    const QVariant before = value(key);
    m_settings->remove(key);
    m_settings->sync();
    if (before != value(key))
        emit valueChanged(key);
}
