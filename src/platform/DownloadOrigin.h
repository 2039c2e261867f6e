#pragma once

#include <QString>

#include <optional>

// Where a downloaded file came from, as browsers and download tools (curl --xattr, wget2 --xattr)
// record it in extended attributes: `user.xdg.referrer.url` (the page that led to the download)
// and `user.xdg.origin.url` (the file's own address). Only the host is ever returned; the whole
// address can hold credentials and is never kept.
namespace downloadOrigin {

inline constexpr const char* referrerAttribute = "user.xdg.referrer.url";
inline constexpr const char* originAttribute = "user.xdg.origin.url";

// Attribute values larger than this are ignored rather than read.
inline constexpr size_t attributeCap = 4096;

// The host of the referring page when it has one, else the host of the file's own address; none
// when neither attribute gives a host. Symbolic links are followed. Never fails.
std::optional<QString> host(const char* nativePath);
std::optional<QString> host(const QString& path);

} // namespace downloadOrigin
