/*
 * Carries Linux file names, which are plain bytes, through QString without loss. Valid UTF-8 is
 * decoded as usual, and each other byte becomes one lone low surrogate that nativePath turns back
 * into the byte. Paths stay in this form inside the program, go through nativePath for system
 * calls and file URLs, and through displayText when shown.
 */
#include "platform/NativePath.h"

#include <QDir>

namespace {

// Added to the byte: 0xE9 becomes U+DCE9, and subtracting gives 0xE9 again. ASCII bytes are always
// valid, so only U+DC80 to U+DCFF occur.
constexpr char16_t escapeBase = 0xDC00;

// A low surrogate right after a high one is half of a real character (U+10480 ends in U+DC80).
bool isEscapeAt(QStringView path, qsizetype at)
{
    const char16_t unit = path[at].unicode();
    return unit >= 0xDC80 && unit <= 0xDCFF && (at == 0 || !QChar::isHighSurrogate(path[at - 1].unicode()));
}

// The length of the valid UTF-8 sequence at `at` (1 to 4), or 0 when the bytes there are not one:
// overlong forms, surrogates and code points past U+10FFFF are not valid.
qsizetype validSequenceLength(const unsigned char* at, qsizetype left)
{
    const unsigned char lead = at[0];
    if (lead < 0x80)
        return 1;
    // The limits apply to the second byte alone, where some lead bytes allow a narrower range;
    // later bytes take the full 0x80 to 0xBF.
    qsizetype length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0; // overlong below
        else if (lead == 0xED)
            high = 0x9F; // surrogates above
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (left < length)
        return 0;
    if (at[1] < low || at[1] > high)
        return 0;
    for (qsizetype i = 2; i < length; ++i) {
        if (at[i] < 0x80 || at[i] > 0xBF)
            return 0;
    }
    return length;
}

void appendPercentEncoded(QByteArray& out, QByteArrayView bytes)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        // The slash stays plain so that the URL keeps the path's folders.
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')
            || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.' || byte == '_' || byte == '~'
            || byte == '/';
        if (plain) {
            out.append(c);
        } else {
            out.append('%');
            out.append(hex[byte >> 4]);
            out.append(hex[byte & 0xF]);
        }
    }
}

} // namespace

QString pathFromNative(QByteArrayView bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype size = bytes.size();
    QString path;
    path.reserve(size);
    qsizetype start = 0; // the valid run not yet appended
    qsizetype at = 0;
    while (at < size) {
        const qsizetype length = validSequenceLength(data + at, size - at);
        if (length > 0) {
            at += length;
            continue;
        }
        // For the bytes "a", 0xE9, "b", this appends "a", then U+DCE9, and the next run starts at
        // "b".
        path.append(QString::fromUtf8(bytes.data() + start, at - start));
        path.append(QChar(char16_t(escapeBase + data[at])));
        start = ++at;
    }
    // An escape moves start to at least 1, so 0 means the whole input was valid.
    if (start == 0)
        return QString::fromUtf8(bytes.data(), size);
    path.append(QString::fromUtf8(bytes.data() + start, size - start));
    return path;
}

QByteArray nativePath(QStringView path)
{
    qsizetype start = 0;
    QByteArray bytes;
    for (qsizetype at = 0; at < path.size(); ++at) {
        if (!isEscapeAt(path, at))
            continue;
        bytes.append(path.mid(start, at - start).toUtf8());
        bytes.append(char(path[at].unicode() - escapeBase));
        start = at + 1;
    }
    if (start == 0)
        return path.toUtf8();
    bytes.append(path.mid(start).toUtf8());
    return bytes;
}

QString displayText(QStringView path)
{
    QString text = path.toString();
    for (qsizetype at = 0; at < text.size(); ++at) {
        // One character replaces another, so positions hold, but the original byte is lost and the
        // text can't serve as a path.
        if (isEscapeAt(path, at))
            text[at] = QChar::ReplacementCharacter;
    }
    return text;
}

QString cleanPath(const QString& path)
{
    // QDir::cleanPath works on the characters alone, so the escaped bytes pass through untouched.
    return QDir::cleanPath(path);
}

bool hasForeignBytes(QStringView path)
{
    for (qsizetype at = 0; at < path.size(); ++at) {
        if (isEscapeAt(path, at))
            return true;
    }
    return false;
}

QByteArray fileUrlFromPath(QStringView path)
{
    QByteArray url = QByteArrayLiteral("file://");
    // Encoding works on the native bytes, so a byte that isn't UTF-8 appears as itself: 0xE9
    // becomes "%E9".
    appendPercentEncoded(url, nativePath(path));
    return url;
}

QString pathFromFileUrl(QByteArrayView url)
{
    constexpr QByteArrayView scheme("file://");
    if (!url.startsWith(scheme))
        return {};
    QByteArrayView rest = url.sliced(scheme.size());
    // Nine characters are dropped, not ten, to keep the slash that begins the path. Any other host
    // fails the next test.
    if (rest.startsWith("localhost/"))
        rest = rest.sliced(9);
    if (!rest.startsWith('/'))
        return {};
    return pathFromNative(QByteArray::fromPercentEncoding(rest.toByteArray()));
}

QString parentFolder(const QString& path)
{
    // Both "/a" and a name without a slash give "/".
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

QString shownPath(const QString& path)
{
    const QString home = QDir::homePath();
    // A home of "/" is left out, since every path would then start with "~".
    if (home.size() > 1 && (path == home || path.startsWith(home + u'/')))
        return displayText(u'~' + path.mid(home.size()));
    return displayText(path);
}
