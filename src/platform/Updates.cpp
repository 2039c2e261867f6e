#include "platform/Updates.h"

#ifndef VARNHOLT_UPDATE_FEED
#define VARNHOLT_UPDATE_FEED ""
#endif
#ifndef VARNHOLT_UPDATE_PUBLIC_KEY
#define VARNHOLT_UPDATE_PUBLIC_KEY ""
#endif

std::optional<Updates::Configuration> Updates::configuration(
    const std::optional<QString>& environmentFeed, const QString& builtFeed, const QString& builtKey)
{
    const QString feed = environmentFeed ? *environmentFeed : builtFeed;
    if (feed.isEmpty() || builtKey.isEmpty())
        return std::nullopt;
    return Configuration {feed, builtKey};
}

std::unique_ptr<Updates> Updates::make()
{
    const std::optional<QString> environmentFeed = qEnvironmentVariableIsSet("VARNHOLT_FEED")
        ? std::optional(qEnvironmentVariable("VARNHOLT_FEED"))
        : std::nullopt;
    const auto found = configuration(
        environmentFeed, QStringLiteral(VARNHOLT_UPDATE_FEED), QStringLiteral(VARNHOLT_UPDATE_PUBLIC_KEY));
    if (!found)
        return nullptr;
    return std::make_unique<Updates>(*found);
}

Updates::Updates(Configuration configuration, QObject* parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
{ }
