#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QDBusConnection;

// The desktop's file manager. Only folders are ever handed to another program to open, never the
// items themselves: they are only shown selected in their folders.

// Shows the items selected in their folders through the file manager's D-Bus interface
// (org.freedesktop.FileManager1.ShowItems). Where no file manager answers on the bus, each
// containing folder is opened instead. Returns at once; main thread only.
void revealInFileManager(const QStringList& paths);
// The same over a given bus (tests use a private one).
void revealInFileManager(const QStringList& paths, const QDBusConnection& bus);

// Opens a folder in the file manager.
void openFolderInFileManager(const QString& folder);

// The folders holding the items, each once, in the order of the items.
QStringList containingFolders(const QStringList& paths);

// What the two calls do; tests of their callers record them with ScopedFileManager.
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
