#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

// Checks for new versions of the program, only in a build configured with a feed address and the
// public key that signs the feed. A normal build has no updater at all.
class Updates : public QObject
{
    Q_OBJECT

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

    const Configuration& settings() const { return m_configuration; }

private:
    Configuration m_configuration;
};
