#include "model/AppState.h"

#include "model/JsonWriter.h"
#include "model/StoredForm.h"
#include "platform/Console.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QJsonDocument>
#include <QSaveFile>
#include <QStandardPaths>

#include <cstdio>

QString homeFolder()
{
    if (qEnvironmentVariableIsSet("VARNHOLT_HOME"))
        return qEnvironmentVariable("VARNHOLT_HOME");
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/Varnholt");
}

QString AppState::filePath()
{
    return homeFolder() + QStringLiteral("/state.json");
}

AppState appStateFromJson(const QJsonValue& value)
{
    using namespace stored;
    const QJsonObject object = toObject(value, QLatin1StringView("state"));
    AppState state;
    state.sources.clear();
    for (const QJsonValue& project : requireArray(object, QLatin1StringView("projects")))
        state.projects.append(projectFromJson(project));
    for (const QJsonValue& source : requireArray(object, QLatin1StringView("sources")))
        state.sources.append(sourceFromJson(source));
    state.hints = hintsFromJson(require(object, QLatin1StringView("hints")));
    const QJsonObject destinations = requireObject(object, QLatin1StringView("driveDestinations"));
    for (auto it = destinations.constBegin(); it != destinations.constEnd(); ++it)
        state.driveDestinations.insert(
            it.key(), toString(it.value(), QLatin1StringView("driveDestinations")));

    const QJsonValue lastSeen = object.value(QLatin1StringView("lastSeen"));
    if (!lastSeen.isUndefined() && !lastSeen.isNull()) {
        QMap<QString, QDateTime> dates;
        const QJsonObject entries = toObject(lastSeen, QLatin1StringView("lastSeen"));
        for (auto it = entries.constBegin(); it != entries.constEnd(); ++it)
            dates.insert(it.key(), toDate(it.value(), QLatin1StringView("lastSeen")));
        state.lastSeen = dates;
    }
    state.onboarded = optionalBool(object, QLatin1StringView("onboarded"));
    state.batchesHandled = optionalInteger(object, QLatin1StringView("batchesHandled"));
    return state;
}

QByteArray encodeState(const AppState& state)
{
    // Pretty-printed with every object's keys in sorted order; absent optionals are left out.
    JsonWriter out;
    out.beginObject();
    if (state.batchesHandled)
        out.member(u"batchesHandled", *state.batchesHandled);
    out.key(u"driveDestinations");
    out.beginObject();
    for (auto it = state.driveDestinations.constBegin(); it != state.driveDestinations.constEnd(); ++it)
        out.member(it.key(), it.value());
    out.endObject();
    out.key(u"hints");
    toJson(out, state.hints);
    if (state.lastSeen) {
        out.key(u"lastSeen");
        out.beginObject();
        for (auto it = state.lastSeen->constBegin(); it != state.lastSeen->constEnd(); ++it)
            out.member(it.key(), stored::referenceSeconds(it.value()));
        out.endObject();
    }
    if (state.onboarded)
        out.member(u"onboarded", *state.onboarded);
    out.key(u"projects");
    out.beginArray();
    for (const Project& project : state.projects)
        toJson(out, project);
    out.endArray();
    out.key(u"sources");
    out.beginArray();
    for (const Source& source : state.sources)
        toJson(out, source);
    out.endArray();
    out.endObject();
    return out.take();
}

namespace {

// Renamed, whatever it is (a link is moved, not what it leads to), never copied.
void moveAsideUnreadable(const QString& path)
{
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString aside = path + QStringLiteral(".unreadable-") + stamp;
    for (int attempt = 2; itemAttributes(aside); ++attempt)
        aside = path + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(attempt);
    ::rename(nativePath(path).constData(), nativePath(aside).constData());
}

} // namespace

void AppState::save() const
{
    const QString folder = homeFolder();
    if (!QDir().mkpath(folder)) {
        printConsoleLine(
            QStringLiteral("Varnholt: couldn't save state: The folder %1 couldn't be created.").arg(folder));
        return;
    }
    QSaveFile file(filePath());
    if (!file.open(QIODevice::WriteOnly)) {
        printConsoleLine(QStringLiteral("Varnholt: couldn't save state: ") + file.errorString());
        return;
    }
    file.write(encodeState(*this));
    // commit() flushes the new file to disk before it replaces the old one.
    if (!file.commit()) {
        printConsoleLine(QStringLiteral("Varnholt: couldn't save state: ") + file.errorString());
        return;
    }
    try {
        syncFolder(folder);
    } catch (const Failure&) {
        // The file is written; only the durability of its new name waits for the next sync.
    }
}

AppState AppState::load()
{
    const QString path = filePath();
    if (!itemAttributes(path))
        return AppState();
    try {
        QJsonParseError parseError;
        // Only a regular file of a sane size: a pipe or a link to /dev/zero in its place is unreadable.
        const QByteArray bytes = readRegularFile(path, largestFile);
        const QJsonDocument document = QJsonDocument::fromJson(bytes, &parseError);
        if (parseError.error != QJsonParseError::NoError)
            throw DecodeError(parseError.errorString());
        return appStateFromJson(document.isObject() ? QJsonValue(document.object()) : QJsonValue());
    } catch (const Failure&) {
        moveAsideUnreadable(path);
        return AppState();
    }
}
