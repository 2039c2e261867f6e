/*
 * Finds the host a file was downloaded from by reading its extended attributes and cutting the
 * host out of the address stored there. host() first lists which attributes exist, then reads the
 * referrer and, if that yields no host, the origin. Each value goes through hostOfAddress, which
 * checks the scheme, drops user information and port, and checks the characters of the host. One
 * stack buffer serves the listing and both reads, so a view into it holds only until the next call
 * that fills it.
 */
#include "platform/DownloadOrigin.h"

#include "platform/NativePath.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>
#include <sys/xattr.h>

namespace downloadOrigin {

namespace {

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isHexDigit(char c)
{
    return isAsciiDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool validScheme(std::string_view scheme)
{
    // RFC 3986 wants a letter first, so "1http" is refused while "svn+ssh" passes.
    if (scheme.empty() || !isAsciiLetter(scheme.front()))
        return false;
    for (const char c : scheme) {
        if (!isAsciiLetter(c) && !isAsciiDigit(c) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// A registered name: unreserved characters, percent escapes, sub-delimiters and, for addresses
// written as IRIs, any non-ASCII byte.
bool validRegisteredName(std::string_view host)
{
    for (size_t index = 0; index < host.size(); ++index) {
        const char c = host[index];
        if (static_cast<unsigned char>(c) >= 0x80 || isAsciiLetter(c) || isAsciiDigit(c))
            continue;
        if (c == '%') {
            // Both hex digits must lie inside the text: "a%2" fails because 1 + 2 reaches its size
            // of 3. The skip of two, with the loop's own step, passes the whole escape.
            if (index + 2 >= host.size() || !isHexDigit(host[index + 1]) || !isHexDigit(host[index + 2]))
                return false;
            index += 2;
            continue;
        }
        // strchr also matches a string's closing zero, so a zero byte would pass here;
        // hostOfAddress has refused control bytes before this runs.
        if (!std::strchr("-._~!$&'()*+,;=", c))
            return false;
    }
    return true;
}

// Takes the text between the brackets. Letters beyond f and '%' are let through for zone names, as
// in fe80::1%eth0. Empty text passes here and is refused at the end of hostOfAddress.
bool validLiteral(std::string_view host)
{
    for (const char c : host) {
        if (!isHexDigit(c) && !isAsciiLetter(c) && c != ':' && c != '.' && c != '%')
            return false;
    }
    return true;
}

bool allDigits(std::string_view text)
{
    for (const char c : text) {
        if (!isAsciiDigit(c))
            return false;
    }
    return true;
}

// Reads one attribute into `buffer`: its value, or none when it is missing, empty,
// unreadable or larger than the buffer.
std::optional<std::string_view> readAttribute(
    const char* path, const char* name, std::array<char, attributeCap>& buffer)
{
    const ssize_t length = ::getxattr(path, name, buffer.data(), buffer.size());
    if (length <= 0)
        return std::nullopt;
    std::string_view value(buffer.data(), size_t(length));
    // A trailing zero byte would make hostOfAddress refuse the whole address. A value of zero
    // bytes alone becomes empty text, which has no colon and so gives no host.
    while (!value.empty() && value.back() == '\0')
        value.remove_suffix(1);
    return value;
}

// Which of the two attributes the file has; one listing call spares two failed reads on the
// many files that have neither.
std::array<bool, 2> presentAttributes(const char* path, std::array<char, attributeCap>& buffer)
{
    const ssize_t length = ::listxattr(path, buffer.data(), buffer.size());
    // ERANGE means the list of names outgrew the buffer, so either attribute may be there: both
    // are reported and the reads decide. After other errors neither is tried.
    if (length < 0)
        return {errno == ERANGE, errno == ERANGE};
    std::array<bool, 2> present {false, false};
    // The names lie end to end, each closed by a zero byte: for "user.a\0user.b\0" the first pass
    // takes 6 characters and removes 7. The min keeps the removal within the view.
    for (std::string_view names(buffer.data(), size_t(length)); !names.empty();) {
        const std::string_view name = names.substr(0, names.find('\0'));
        present[0] = present[0] || name == referrerAttribute;
        present[1] = present[1] || name == originAttribute;
        names.remove_prefix(std::min(names.size(), name.size() + 1));
    }
    return present;
}

// The host of an address as written in it (percent-encoding and letter case kept, no user
// information, no port); none when the text is no address with a non-empty host.
std::optional<std::string_view> hostOfAddress(std::string_view address)
{
    // The cast matters where char is signed: bytes from 0x80 up would be negative there, and
    // non-ASCII hosts would be refused as control characters.
    for (const char c : address) {
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f)
            return std::nullopt;
    }
    // The first colon ends the scheme. "localhost:8080/x" therefore reads as scheme "localhost"
    // and is refused below for want of "//".
    const size_t colon = address.find(':');
    if (colon == std::string_view::npos || !validScheme(address.substr(0, colon)))
        return std::nullopt;
    std::string_view rest = address.substr(colon + 1);
    if (!rest.starts_with("//"))
        return std::nullopt; // no authority, so no host (mailto:, data:, about:blank)
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (const size_t at = authority.rfind('@'); at != std::string_view::npos)
        authority.remove_prefix(at + 1);

    std::string_view host;
    std::string_view port;
    // A bracketed address has colons of its own, so its port is looked for after the bracket:
    // "[2001:db8::1]:8080" gives host "2001:db8::1" and port "8080".
    if (authority.starts_with('[')) {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return std::nullopt;
        host = authority.substr(1, close - 1);
        const std::string_view after = authority.substr(close + 1);
        if (!after.empty() && after.front() != ':')
            return std::nullopt;
        port = after.empty() ? after : after.substr(1);
        if (!validLiteral(host))
            return std::nullopt;
    } else {
        // The first colon splits host from port; with a second one, as in "a:b:80", the port
        // becomes "b:80" and fails the digit check.
        const size_t portColon = authority.find(':');
        host = authority.substr(0, portColon);
        port = portColon == std::string_view::npos ? std::string_view() : authority.substr(portColon + 1);
        if (!validRegisteredName(host))
            return std::nullopt;
    }
    // An empty port passes, so "example.org:" still gives its host.
    if (!allDigits(port) || host.empty())
        return std::nullopt;
    return host;
}

} // namespace

std::optional<QString> host(const char* nativePath)
{
    std::array<char, attributeCap> buffer;
    const std::array<bool, 2> present = presentAttributes(nativePath, buffer);
    // Same order as the flags from presentAttributes, and the order of preference: a referrer
    // without a host, such as about:blank, falls through to the origin.
    const std::array<const char*, 2> names {referrerAttribute, originAttribute};
    for (size_t index = 0; index < names.size(); ++index) {
        if (!present[index])
            continue;
        if (const auto value = readAttribute(nativePath, names[index], buffer)) {
            if (const auto found = hostOfAddress(*value))
                return QString::fromUtf8(found->data(), qsizetype(found->size()));
        }
    }
    return std::nullopt;
}

std::optional<QString> host(const QString& path)
{
    return host(nativePath(path).constData());
}

} // namespace downloadOrigin
