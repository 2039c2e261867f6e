#pragma once

#include "platform/Failure.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QMap>
#include <QUuid>

#include <optional>

// Strict reading of stored JSON: a missing required key or a value of the wrong type throws
// DecodeError, so a damaged record is rejected as a whole rather than half-read.
namespace stored {

QJsonValue require(const QJsonObject& object, QLatin1StringView key);
QString requireString(const QJsonObject& object, QLatin1StringView key);
bool requireBool(const QJsonObject& object, QLatin1StringView key);
qint64 requireInteger(const QJsonObject& object, QLatin1StringView key);
QUuid requireUuid(const QJsonObject& object, QLatin1StringView key);
QDateTime requireDate(const QJsonObject& object, QLatin1StringView key);
QJsonObject requireObject(const QJsonObject& object, QLatin1StringView key);
QJsonArray requireArray(const QJsonObject& object, QLatin1StringView key);

// Missing or null reads as absent; any other value must have the right type.
std::optional<QString> optionalString(const QJsonObject& object, QLatin1StringView key);
std::optional<bool> optionalBool(const QJsonObject& object, QLatin1StringView key);
std::optional<qint64> optionalInteger(const QJsonObject& object, QLatin1StringView key);

QString toString(const QJsonValue& value, QLatin1StringView what);
QJsonObject toObject(const QJsonValue& value, QLatin1StringView what);
qint64 toInteger(const QJsonValue& value, QLatin1StringView what);
QDateTime toDate(const QJsonValue& value, QLatin1StringView what);
QUuid toUuid(const QJsonValue& value, QLatin1StringView what);

// The entries of a stored map, each read on its own by `decode`: one it rejects with DecodeError is
// left out and counted in `leftOut`, and so is a value that is no map at all.
template<typename Value, typename Decode>
QMap<QString, Value> entriesFromJson(const QJsonValue& value, Decode decode, int& leftOut)
{
    QMap<QString, Value> entries;
    if (!value.isObject()) {
        ++leftOut;
        return entries;
    }
    const QJsonObject object = value.toObject();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        try {
            entries.insert(it.key(), decode(it.value()));
        } catch (const DecodeError&) {
            ++leftOut;
        }
    }
    return entries;
}

// Dates are stored as seconds since 2001-01-01 00:00:00 UTC.
double referenceSeconds(const QDateTime& date);
QDateTime dateFromReferenceSeconds(double seconds);

// The standard 36-character upper-case form, without braces.
QString uuidText(const QUuid& id);
// Parses that form (either case); a null QUuid when the text is not a UUID (and for the all-zero
// one, which isUuidText tells apart).
QUuid uuidFromText(const QString& text);
// Whether the text is a UUID in the stored form, the all-zero one included.
bool isUuidText(const QString& text);

} // namespace stored
