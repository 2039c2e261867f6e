#pragma once

#include <QStringList>

class QDBusConnection;

// Shows items selected in their folders in the desktop's file manager, through its D-Bus interface
// (org.freedesktop.FileManager1.ShowItems). Where no file manager answers on the bus, each
// containing folder is opened instead. Only folders are ever handed to another program to open,
// never the items themselves. Returns at once; main thread only.
void revealInFileManager(const QStringList& paths);
// The same over a given bus (tests use a private one).
void revealInFileManager(const QStringList& paths, const QDBusConnection& bus);

// The folders holding the items, each once, in the order of the items.
QStringList containingFolders(const QStringList& paths);
