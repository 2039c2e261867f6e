/*
 * Checks the update feed on a schedule or on request and reports the outcome through signals. The
 * timer and the delayed first look go through checkIfDue, which applies the preference and the
 * daily limit; checkNow skips both. Both paths meet in check, which keeps one request running at a
 * time, and finish passes the reply to readSignedFeed. m_reportAll carries over from check to
 * finish whether the user asked, and so whether failures and "up to date" are announced too.
 */
#include "platform/Updates.h"

#include "platform/Failure.h"
#include "platform/Preferences.h"
#include "platform/UpdateFeed.h"

#include <QDateTime>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QVersionNumber>

#ifndef VARNHOLT_UPDATE_FEED
#define VARNHOLT_UPDATE_FEED ""
#endif
#ifndef VARNHOLT_UPDATE_PUBLIC_KEY
#define VARNHOLT_UPDATE_PUBLIC_KEY ""
#endif

namespace {

const QString automaticKey = QStringLiteral("automaticallyChecksForUpdates");
const QString lastCheckKey = QStringLiteral("lastUpdateCheck");

constexpr qint64 checkIntervalSeconds = 24 * 60 * 60;
// How often a running program looks whether the daily check is due.
constexpr auto scheduleInterval = std::chrono::hours(1);
constexpr int transferTimeoutMs = 30'000;

QString checkFailure(const QString& reason)
{
    return QStringLiteral("Couldn't check for updates: %1").arg(reason);
}

} // namespace

void registerUpdateDefaults()
{
    Preferences::shared().registerDefaults({{automaticKey, true}});
}

std::optional<Updates::Configuration> Updates::configuration(
    const std::optional<QString>& environmentFeed, const QString& builtFeed, const QString& builtKey)
{
    // A feed set in the environment wins even when it is empty, which turns updates off. It
    // replaces only the address; the key stays the built one.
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
    // The defaults must be registered before the constructor reads the preference.
    registerUpdateDefaults();
    return std::make_unique<Updates>(*found);
}

Updates::Updates(Configuration configuration, QObject* parent)
    : Updates(std::move(configuration), Preferences::shared(), parent)
{ }

Updates::Updates(Configuration configuration, Preferences& preferences, QObject* parent)
    : QObject(parent)
    , m_configuration(std::move(configuration))
    , m_preferences(preferences)
    , m_network(std::make_unique<QNetworkAccessManager>())
{
    m_automaticallyChecks = m_preferences.boolValue(automaticKey);
    connect(&m_preferences, &Preferences::valueChanged, this, [this](const QString& key) {
        if (key != automaticKey)
            return;
        const bool on = m_preferences.boolValue(automaticKey);
        // Only a real change goes on, so writing the same value again neither restarts the
        // schedule nor emits the signal.
        if (on == m_automaticallyChecks)
            return;
        m_automaticallyChecks = on;
        followAutomaticChecks();
        emit automaticallyChecksChanged();
    });
    m_schedule.setInterval(scheduleInterval);
    connect(&m_schedule, &QTimer::timeout, this, &Updates::checkIfDue);
    followAutomaticChecks();
}

Updates::~Updates()
{
    if (m_running) {
        // abort() emits finished at once, so the reply is disconnected first; otherwise finish
        // would run on an object being destroyed.
        m_running->disconnect(this);
        m_running->abort();
    }
}

void Updates::setAutomaticallyChecks(bool on)
{
    // Only the preference is written. The valueChanged handler updates the member, the schedule
    // and the listeners, so a change made elsewhere takes the same path.
    m_preferences.setValue(automaticKey, on);
}

void Updates::followAutomaticChecks()
{
    if (!m_automaticallyChecks) {
        m_schedule.stop();
        return;
    }
    m_schedule.start();
    // The first look comes once the program has settled after its launch.
    QTimer::singleShot(std::chrono::minutes(1), this, &Updates::checkIfDue);
}

QString Updates::currentVersion()
{
    return QStringLiteral(VARNHOLT_VERSION);
}

QUrl Updates::feedUrl() const
{
    if (qEnvironmentVariableIsSet("VARNHOLT_FEED"))
        return QUrl(qEnvironmentVariable("VARNHOLT_FEED"));
    return QUrl(m_configuration.feedAddress);
}

void Updates::checkNow()
{
    check(true);
}

void Updates::checkIfDue()
{
    // The one-minute shot isn't cancelled when automatic checks are turned off, so the setting is
    // tested again here.
    if (!m_automaticallyChecks)
        return;
    const QDateTime last = m_preferences.value(lastCheckKey).toDateTime();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // A last check in the future, as after the clock was set back, counts as due instead of
    // blocking checks until then. With hourly looks, one 23.5 hours after the last check (84,600
    // s) is skipped and the next, at 24.5 hours, goes ahead.
    if (last.isValid() && last <= now && last.secsTo(now) < checkIntervalSeconds)
        return;
    check(false);
}

void Updates::check(bool userInitiated)
{
    // When the user asks during an automatic check, no second request starts; the running one will
    // now report its result whatever it is.
    m_reportAll = m_reportAll || userInitiated;
    if (m_running)
        return;
    // The time is stored when the check starts, so a failed one also counts and the next automatic
    // attempt waits a day.
    m_preferences.setValue(lastCheckKey, QDateTime::currentDateTimeUtc());
    QNetworkRequest request(feedUrl());
    request.setTransferTimeout(transferTimeoutMs);
    m_running = m_network->get(request);
    QNetworkReply* reply = m_running;
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // The abort ends the reply with OperationCanceledError, which finish reports as an
        // unreadable feed.
        if (received > updateFeed::maximumSize)
            reply->abort();
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finish(reply); });
}

void Updates::finish(QNetworkReply* reply)
{
    // This runs inside the reply's own signal, so the reply can't be deleted directly. m_running
    // and m_reportAll are reset before any signal goes out, so a slot may start a new check.
    reply->deleteLater();
    m_running = nullptr;
    const bool reportAll = std::exchange(m_reportAll, false);
    try {
        if (reply->error() != QNetworkReply::NoError) {
            if (reply->bytesAvailable() > updateFeed::maximumSize
                || reply->error() == QNetworkReply::OperationCanceledError)
                throw DecodeError(QStringLiteral("The update feed can't be read."));
            throw DecodeError(reply->errorString());
        }
        // One byte more than the limit is read, so that an oversized feed arrives as 65,537 bytes
        // and is refused for its size, not cut to a length that passes.
        const updateFeed::Release release
            = updateFeed::readSignedFeed(reply->read(updateFeed::maximumSize + 1), m_configuration.publicKey);
        // Versions compare number by number, so 1.10.0 is newer than 1.9.0. A newer release is
        // announced after automatic checks too.
        if (release.version > QVersionNumber::fromString(currentVersion()))
            emit updateAvailable(release.version.toString(), release.page);
        else if (reportAll)
            emit upToDate(currentVersion());
    } catch (const Failure& failure) {
        if (reportAll)
            emit checkFailed(checkFailure(failure.message()));
    }
}
