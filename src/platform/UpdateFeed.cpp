/*
 * Checks a feed's signature and reads the release from it. readSignedFeed splits the feed at its
 * first newline, decodes the signature and key, and has verifies check the remaining bytes exactly
 * as received. The JSON is parsed only after that check succeeds, and a release is returned only
 * with a usable version and page.
 */
#include "platform/UpdateFeed.h"

#include "platform/Failure.h"

#include <QJsonDocument>
#include <QJsonObject>

#include <openssl/evp.h>

#include <memory>

namespace updateFeed {

namespace {

using KeyPointer = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using ContextPointer = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

constexpr int keySize = 32;
constexpr int signatureSize = 64;

bool verifies(const QByteArray& body, const QByteArray& signature, const QByteArray& rawKey)
{
    // The key's length is checked before its buffer goes to OpenSSL, which is told to read 32
    // bytes.
    if (rawKey.size() != keySize || signature.size() != signatureSize)
        return false;
    KeyPointer key(EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr,
                       reinterpret_cast<const unsigned char*>(rawKey.constData()), keySize),
        &EVP_PKEY_free);
    ContextPointer context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!key || !context)
        return false;
    // Ed25519 does its own hashing, so no digest is named, and the body is verified in a single
    // call.
    if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        return false;
    return EVP_DigestVerify(context.get(), reinterpret_cast<const unsigned char*>(signature.constData()),
               signature.size(), reinterpret_cast<const unsigned char*>(body.constData()), body.size())
        == 1;
}

} // namespace

Release readSignedFeed(const QByteArray& feed, const QString& publicKey)
{
    const DecodeError unreadable(QStringLiteral("The update feed can't be read."));
    if (feed.size() > maximumSize)
        throw unreadable;
    const qsizetype lineEnd = feed.indexOf('\n');
    if (lineEnd < 0)
        throw unreadable;
    // Trimming also removes the carriage return of a CRLF line ending, which strict decoding would
    // reject.
    const auto signature = QByteArray::fromBase64Encoding(
        feed.left(lineEnd).trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    const auto key
        = QByteArray::fromBase64Encoding(publicKey.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray body = feed.mid(lineEnd + 1);
    if (!signature || !key || !verifies(body, *signature, *key))
        throw DecodeError(QStringLiteral("The update feed isn't signed with this program's key."));

    // Malformed JSON or a missing field needs no check of its own: it leaves the version null or
    // the page without a host, and the test below refuses both.
    const QJsonObject object = QJsonDocument::fromJson(body).object();
    Release release {QVersionNumber::fromString(object.value(QLatin1StringView("version")).toString()),
        QUrl(object.value(QLatin1StringView("page")).toString(), QUrl::StrictMode)};
    const QString scheme = release.page.scheme();
    if (release.version.isNull() || !release.page.isValid() || release.page.host().isEmpty()
        || (scheme != QLatin1StringView("https") && scheme != QLatin1StringView("http")))
        throw unreadable;
    return release;
}

} // namespace updateFeed
