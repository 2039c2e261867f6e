/*
 * Checks stored JSON values strictly and converts dates and UUIDs to and from their stored form.
 * Each require function fetches its key and then checks the type, mostly through the matching to
 * function, with the key doubling as the name in the error text. The optional functions first turn
 * a missing or null value into nullopt, then apply the same type check. No state is kept between
 * calls.
 */
#include "model/StoredForm.h"

#include <cmath>

namespace stored {

namespace {

constexpr qint64 referenceEpochMSecs = 978307200000LL; // 2001-01-01T00:00:00Z

[[noreturn]] void fail(QLatin1StringView what, const char* problem)
{
    // Both texts go in through one arg() call, so a "%2" inside the name would not be taken for a
    // placeholder.
    throw DecodeError(QStringLiteral("The value of \"%1\" %2.").arg(what, QLatin1StringView(problem)));
}

} // namespace

// A key that is present with the value null counts as found here; the caller's type check is what
// rejects it.
QJsonValue require(const QJsonObject& object, QLatin1StringView key)
{
    const auto found = object.constFind(key);
    if (found == object.constEnd())
        throw DecodeError(QStringLiteral("The key \"%1\" is missing.").arg(key));
    return *found;
}

QString toString(const QJsonValue& value, QLatin1StringView what)
{
    if (!value.isString())
        fail(what, "is not a string");
    return value.toString();
}

QJsonObject toObject(const QJsonValue& value, QLatin1StringView what)
{
    if (!value.isObject())
        fail(what, "is not an object");
    return value.toObject();
}

qint64 toInteger(const QJsonValue& value, QLatin1StringView what)
{
    if (!value.isDouble())
        fail(what, "is not a number");
    const double number = value.toDouble();
    // Numbers are read as doubles, so 3.0 passes and 3.5 fails. The limit lies just under 2^53
    // (about 9.007e15), below which a double holds whole numbers exactly, and it also keeps the
    // cast within qint64.
    if (!std::isfinite(number) || number != std::trunc(number) || std::fabs(number) > 9.0e15)
        fail(what, "is not an integer");
    return static_cast<qint64>(number);
}

QDateTime toDate(const QJsonValue& value, QLatin1StringView what)
{
    if (!value.isDouble() || !std::isfinite(value.toDouble()))
        fail(what, "is not a date");
    return dateFromReferenceSeconds(value.toDouble());
}

QUuid toUuid(const QJsonValue& value, QLatin1StringView what)
{
    const QString text = toString(value, what);
    // The text is tested rather than the parsed result, because the all-zero UUID is accepted
    // although QUuid calls it null.
    if (!isUuidText(text))
        fail(what, "is not a UUID");
    return uuidFromText(text);
}

QString requireString(const QJsonObject& object, QLatin1StringView key)
{
    return toString(require(object, key), key);
}

bool requireBool(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = require(object, key);
    if (!value.isBool())
        fail(key, "is not true or false");
    return value.toBool();
}

qint64 requireInteger(const QJsonObject& object, QLatin1StringView key)
{
    return toInteger(require(object, key), key);
}

QUuid requireUuid(const QJsonObject& object, QLatin1StringView key)
{
    return toUuid(require(object, key), key);
}

QDateTime requireDate(const QJsonObject& object, QLatin1StringView key)
{
    return toDate(require(object, key), key);
}

QJsonObject requireObject(const QJsonObject& object, QLatin1StringView key)
{
    return toObject(require(object, key), key);
}

QJsonArray requireArray(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = require(object, key);
    if (!value.isArray())
        fail(key, "is not an array");
    return value.toArray();
}

std::optional<QString> optionalString(const QJsonObject& object, QLatin1StringView key)
{
    // value() gives an undefined value for a missing key, so unlike require() this lookup doesn't
    // throw.
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return toString(value, key);
}

std::optional<bool> optionalBool(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isBool())
        fail(key, "is not true or false");
    return value.toBool();
}

std::optional<qint64> optionalInteger(const QJsonObject& object, QLatin1StringView key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    return toInteger(value, key);
}

double referenceSeconds(const QDateTime& date)
{
    // Milliseconds survive as the fraction: 2001-01-01 00:00:01.500 UTC gives 1.5, and earlier
    // dates come out negative.
    return double(date.toMSecsSinceEpoch() - referenceEpochMSecs) / 1000.0;
}

QDateTime dateFromReferenceSeconds(double seconds)
{
    // Rounding matters because the product can fall just short of a whole millisecond: 1.005 *
    // 1000.0 is 1004.9999999999999, which a plain cast would cut to 1004 instead of 1005.
    return QDateTime::fromMSecsSinceEpoch(
        qint64(std::llround(seconds * 1000.0)) + referenceEpochMSecs, Qt::UTC);
}

QString uuidText(const QUuid& id)
{
    // QUuid writes lower-case digits; raising them gives each UUID a single spelling, so equal IDs
    // have equal text.
    return id.toString(QUuid::WithoutBraces).toUpper();
}

bool isUuidText(const QString& text)
{
    // The all-zero UUID is a UUID like any other; QUuid only reads it as "null".
    return !uuidFromText(text).isNull() || text == QLatin1StringView("00000000-0000-0000-0000-000000000000");
}

QUuid uuidFromText(const QString& text)
{
    // QUuid also accepts braces; the stored form never has them.
    if (text.size() != 36)
        return {};
    return QUuid::fromString(text);
}

} // namespace stored
