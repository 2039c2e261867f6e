#pragma once

#include "model/FileItem.h"

#include <QJsonObject>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

// Counts learnt from earlier filings: per origin domain and per name token, how many files went
// into which project (keyed by the project's upper-case UUID text). Counts only ever grow.
struct Hints
{
    using Counts = QMap<QString, QMap<QString, int>>;

    Counts byDomain;
    Counts byToken;

    friend bool operator==(const Hints&, const Hints&) = default;

    void learn(const FileItem& item, const QUuid& projectID);
    std::optional<QUuid> suggestion(const FileItem& item, const QSet<QUuid>& allowed) const;

    static QSet<QString> nameTokens(const QString& fileName);
};

class JsonWriter;
void toJson(JsonWriter& out, const Hints& hints);
// Reads each learnt entry (a domain or a token with its counts) on its own: one that can't be read
// is left out and counted in `leftOut`, and so is a table that is missing. Throws DecodeError
// when the value is no object.
Hints hintsFromJson(const QJsonValue& value, int& leftOut);
