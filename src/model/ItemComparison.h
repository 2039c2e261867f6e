#pragma once

#include <QByteArray>
#include <QString>

// The one notion of two items being identical: same type, same link text, same entry names,
// same size and same SHA-256 of the contents. Names, permissions, dates and extended attributes
// don't count. Synchronous; call from background work. Failures throw SystemError.
bool itemsMatch(const QString& a, const QString& b);
bool filesMatch(const QString& a, const QString& b);
QByteArray fileDigest(const QString& path); // 32 bytes
