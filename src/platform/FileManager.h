#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The desktop's file manager. Only folders are ever opened: a file is never handed to another
// program, it is only shown selected in its folder.

// Shows the items selected in a file-manager window (the freedesktop FileManager1 service);
// without that service, opens the folder that holds the first item. Asynchronous; reports nothing.
void revealInFileManager(const QStringList& paths);

// Opens a folder in the file manager.
void openFolderInFileManager(const QString& folder);

// What the two calls do; tests record them with ScopedFileManager.
struct FileManagerCalls
{
    std::function<void(const QStringList&)> reveal;
    std::function<void(const QString&)> openFolder;
};

class ScopedFileManager
{
public:
    explicit ScopedFileManager(FileManagerCalls calls);
    ~ScopedFileManager();

    ScopedFileManager(const ScopedFileManager&) = delete;
    ScopedFileManager& operator=(const ScopedFileManager&) = delete;

private:
    std::optional<FileManagerCalls> m_previous;
};
