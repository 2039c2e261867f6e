#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Keeps the file as it is beside it, as "<path>.unreadable-<UTC time>", under a name no earlier
// copy has: an earlier copy is never replaced. Renamed, whatever it is (a link is moved, not what
// it leads to), never copied; with `keepInPlace` a second name is linked to it instead, so the file
// stays where it is until a save replaces it. Gives the new name, or throws SystemError.
QString keepAside(const QString& path, bool keepInPlace);

// Settles what a save cut short (a crash, a power cut) left beside a file that replaceFile writes,
// before the file is read: "<path>.saving" that is whole (`isWhole` of its bytes, at most
// `largest` of them) and newer than the file takes the file's place, as the save would have given
// it; any other is kept aside. Gives the sentence that tells which, none when there was nothing.
std::optional<QString> settleInterruptedSave(
    const QString& path, qint64 largest, const std::function<bool(const QByteArray&)>& isWhole);
