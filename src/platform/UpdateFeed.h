#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVersionNumber>

// The signed update feed. Its first line is the base64 Ed25519 signature of everything after that
// line; the rest is a JSON object naming the newest release and the web page that offers it:
//
//     <signature>
//     {"version": "1.2.0", "page": "https://example.org/varnholt/1.2.0"}
//
// Nothing is downloaded or run from it: the program only tells the user about the page.
namespace updateFeed {

// Feeds larger than this are refused unread.
inline constexpr qint64 maximumSize = 64 * 1024;

struct Release
{
    QVersionNumber version;
    QUrl page; // http or https only

    friend bool operator==(const Release&, const Release&) = default;
};

// The release the feed announces, once its signature verifies against the public key (base64
// of the 32-byte Ed25519 key). Throws DecodeError with a sentence for the user otherwise.
Release readSignedFeed(const QByteArray& feed, const QString& publicKey);

} // namespace updateFeed
