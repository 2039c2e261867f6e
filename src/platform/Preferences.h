#pragma once

#include <QObject>
#include <QSettings>
#include <QVariant>
#include <QVariantMap>

#include <memory>

// The program's settings over QSettings. Defaults are registered in memory at launch and never
// written back; only a value the user changes is stored. Every change is announced.
class Preferences : public QObject
{
    Q_OBJECT

public:
    static Preferences& shared();

    // For tests: settings stored in the given file.
    explicit Preferences(const QString& filePath, QObject* parent = nullptr);

    void registerDefaults(const QVariantMap& defaults);

    QVariant value(const QString& key) const;
    bool boolValue(const QString& key) const { return value(key).toBool(); }
    QString stringValue(const QString& key) const { return value(key).toString(); }
    double doubleValue(const QString& key) const { return value(key).toDouble(); }

    void setValue(const QString& key, const QVariant& value);
    // Forgets the stored value, so the registered default applies again.
    void remove(const QString& key);

signals:
    void valueChanged(const QString& key);

private:
    Preferences();

    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_defaults;
};
