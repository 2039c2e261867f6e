#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUuid>

// A folder the user sorts.
struct Source
{
    QUuid id;
    QString name;
    QString path;
    QString symbol;

    friend bool operator==(const Source&, const Source&) = default;

    // The path in a canonical form for comparing folders: "." and ".." resolved, no trailing slash.
    QString normalizedPath() const;
    static QString normalizedPath(const QString& path);

    // Downloads and Desktop, each only when it exists and is not the home folder itself.
    static QList<Source> defaults();
};

class JsonWriter;
void toJson(JsonWriter& out, const Source& source);
Source sourceFromJson(const QJsonValue& value); // throws DecodeError
