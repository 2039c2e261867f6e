#pragma once

#include <QByteArray>
#include <QString>

#include <openssl/types.h>

// The one notion of two items being identical: same type, same link text, same entry names,
// same size and same SHA-256 of the contents. Names, permissions, dates and extended attributes
// don't count. Synchronous; call from background work. Failures throw SystemError.
bool itemsMatch(const QString& a, const QString& b);
bool filesMatch(const QString& a, const QString& b);
QByteArray fileDigest(const QString& path); // 32 bytes
QByteArray linkTextOf(const QString& path); // the bytes a symbolic link holds

// An incremental SHA-256, for hashing data as it streams past (a copy hashes what it reads).
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256&) = delete;
    Sha256& operator=(const Sha256&) = delete;

    void add(const char* data, size_t size);
    QByteArray finish(); // 32 bytes

private:
    EVP_MD_CTX* m_context;
};
