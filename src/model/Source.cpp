/*
 * Converts a folder record to and from its stored JSON object and builds a starting list from the
 * system's Downloads and Desktop locations. Reading goes through the strict stored helpers, so a
 * missing or mistyped key throws and no partly filled Source comes back. Paths are written and
 * read exactly as they stand; only defaults() normalizes the ones it stores.
 */
#include "model/Source.h"

#include "model/JsonWriter.h"
#include "model/StoredForm.h"
#include "platform/FileSystem.h"
#include "platform/NativePath.h"

#include <QDir>
#include <QStandardPaths>

QString Source::normalizedPath() const
{
    return normalizedPath(path);
}

QString Source::normalizedPath(const QString& path)
{
    return cleanPath(path);
}

QList<Source> Source::defaults()
{
    const QString home = normalizedPath(QDir::homePath());
    QList<Source> result;
    const auto add = [&](QStandardPaths::StandardLocation location, const char* name, const char* symbol) {
        const QString path = QStandardPaths::writableLocation(location);
        // A desktop location can resolve to the home folder itself when it has no folder of its
        // own. Both sides are normalized, so a trailing slash can't hide that match.
        if (path.isEmpty() || normalizedPath(path) == home || !isFolder(path))
            return;
        result.append(
            {QUuid::createUuid(), QLatin1StringView(name), normalizedPath(path), QLatin1StringView(symbol)});
    };
    add(QStandardPaths::DownloadLocation, "Downloads", "arrow.down.circle");
    add(QStandardPaths::DesktopLocation, "Desktop", "menubar.dock.rectangle");
    return result;
}

void toJson(JsonWriter& out, const Source& source)
{
    out.beginObject();
    out.member(u"id", stored::uuidText(source.id));
    out.member(u"name", source.name);
    out.member(u"path", source.path);
    out.member(u"symbol", source.symbol);
    out.endObject();
}

Source sourceFromJson(const QJsonValue& value)
{
    const QJsonObject object = stored::toObject(value, QLatin1StringView("source"));
    return {
        stored::requireUuid(object, QLatin1StringView("id")),
        stored::requireString(object, QLatin1StringView("name")),
        stored::requireString(object, QLatin1StringView("path")),
        stored::requireString(object, QLatin1StringView("symbol")),
    };
}
