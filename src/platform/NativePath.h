#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// A file name on Linux is bytes, and not every name is UTF-8: archives and shares bring Latin-1,
// CP1252 or Shift-JIS names. Qt's own conversion (QFile::encodeName/decodeName) turns each such
// byte into U+FFFD, so two different names can become one text and the bytes are lost.
//
// The program therefore carries paths in a QString that keeps every byte: valid UTF-8 reads as
// its text, and each byte that is not part of valid UTF-8 becomes the lone surrogate U+DC00 + byte
// (U+DC80..U+DCFF). No valid UTF-8 decodes to a surrogate, so the bytes come back exactly, and two
// names are equal as paths exactly when their bytes are. Convert with these functions at every
// system call, and show paths through displayText; never hand such a path to QFile, QDir,
// QFileInfo or QUrl, which encode it lossily.

// The path for the name bytes the system gave.
QString pathFromNative(QByteArrayView bytes);

// The exact bytes of a path made by pathFromNative (for plain text: its UTF-8).
QByteArray nativePath(QStringView path);

// The path as text to show: every byte that is not UTF-8 reads as U+FFFD.
QString displayText(QStringView path);

// The path as text to show, with the home folder written as "~".
QString shownPath(const QString& path);

// The path with "//", "." and ".." worked out and no trailing slash, as text only: nothing is
// read from the disk, and every byte stays as it is.
QString cleanPath(const QString& path);

// The folder that holds `path`, by its text: "/" for an item at the root.
QString parentFolder(const QString& path);

// Whether the path holds bytes that are not UTF-8.
bool hasForeignBytes(QStringView path);

// A file URL for the path, with its bytes percent-encoded (every byte outside the unreserved set,
// slashes kept), as the moves log and the Trash write them.
QByteArray fileUrlFromPath(QStringView path);

// The path of a file URL written by fileUrlFromPath (or any "file://" URL with percent-encoded
// bytes); an empty string when `url` is not a local file URL.
QString pathFromFileUrl(QByteArrayView url);
