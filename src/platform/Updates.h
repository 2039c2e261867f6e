#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

class Preferences;
class QNetworkAccessManager;
class QNetworkReply;

// Checks for new versions of the program, only in a build configured with a feed address and the
// public key that signs the feed. A normal build has no updater at all. A check reads the signed
// feed and tells the user of a newer release and its web page; it never downloads or runs code.
class Updates : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the application model in a build configured for updates")
    Q_PROPERTY(bool automaticallyChecks READ automaticallyChecks WRITE setAutomaticallyChecks NOTIFY
            automaticallyChecksChanged)

public:
    struct Configuration
    {
        QString feedAddress;
        QString publicKey;
    };

    // The feed is $VARNHOLT_FEED whenever that is set (even empty), else the build's feed address;
    // no configuration unless both the feed and the key are non-empty.
    static std::optional<Configuration> configuration(
        const std::optional<QString>& environmentFeed, const QString& builtFeed, const QString& builtKey);

    // The updater of this build, or none.
    static std::unique_ptr<Updates> make();

    explicit Updates(Configuration configuration, QObject* parent = nullptr);
    Updates(Configuration configuration, Preferences& preferences, QObject* parent = nullptr);
    ~Updates() override;

    const Configuration& settings() const { return m_configuration; }

    // The daily check, kept in the settings.
    bool automaticallyChecks() const { return m_automaticallyChecks; }
    void setAutomaticallyChecks(bool on);

    // A check the user asked for: every outcome is reported, "up to date" and failures too.
    Q_INVOKABLE void checkNow();

    // The address a check reads ($VARNHOLT_FEED overrides the build's).
    QUrl feedUrl() const;
    static QString currentVersion();

signals:
    void automaticallyChecksChanged();
    // A newer release than this program.
    void updateAvailable(const QString& version, const QUrl& page);
    // Only for checks the user asked for.
    void upToDate(const QString& version);
    void checkFailed(const QString& message);

private:
    void checkIfDue();
    void check(bool userInitiated);
    void finish(QNetworkReply* reply);
    void followAutomaticChecks();

    Configuration m_configuration;
    Preferences& m_preferences;
    bool m_automaticallyChecks = false;
    std::unique_ptr<QNetworkAccessManager> m_network;
    QPointer<QNetworkReply> m_running;
    bool m_reportAll = false;
    QTimer m_schedule;
};

// The defaults of the update settings.
void registerUpdateDefaults();
