#pragma once

#include "platform/PreviewProtocol.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <memory>
#include <optional>

namespace previews {

// A file to draw: its path, whose name tells what kind of file it is, and a descriptor open for
// reading it. In the helper the descriptor is the one the program opened and passed over; the
// helper opens no file by name.
class InputFile
{
public:
    // Opens the file as the program does for the helper (previewProtocol::openRequestFile).
    explicit InputFile(const QString& path);
    InputFile(QString path, previewProtocol::FileDescriptor descriptor);

    const QString& path() const { return m_path; }
    bool isOpen() const { return m_descriptor.isValid(); }

    // A device reading the file from its first byte; none when it is not open. Readers share the
    // descriptor's position: one at a time.
    std::unique_ptr<QFile> reader() const;
    // The whole file when it holds at most `cap` bytes; none otherwise, or when it cannot be read.
    std::optional<QByteArray> contents(qint64 cap) const;

private:
    QString m_path;
    previewProtocol::FileDescriptor m_descriptor;
};

} // namespace previews
