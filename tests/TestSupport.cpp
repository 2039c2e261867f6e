#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

TestEnvironment::TestEnvironment()
{
    const QString root = m_dir.path();
    const std::pair<const char*, QString> variables[] = {
        {"VARNHOLT_HOME", root + "/varnholt-home"},
        {"HOME", root + "/home"},
        {"XDG_DATA_HOME", root + "/home/.local/share"},
        {"XDG_CONFIG_HOME", root + "/home/.config"},
        {"XDG_CACHE_HOME", root + "/home/.cache"},
        {"XDG_RUNTIME_DIR", root + "/runtime"},
    };
    for (const auto& [name, value] : variables) {
        m_saved.append({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
        qputenv(name, QFile::encodeName(value));
    }
    QDir().mkpath(root + "/home/.config");
    QDir().mkpath(root + "/runtime");
    QFile::setPermissions(root + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TestEnvironment::~TestEnvironment()
{
    for (const auto& [name, value] : m_saved) {
        if (value)
            qputenv(name.constData(), *value);
        else
            qunsetenv(name.constData());
    }
}

QString writeFile(const QString& path, const QByteArray& contents)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        qFatal("couldn't write test file %s", qPrintable(path));
    file.write(contents);
    return path;
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

void makeLink(const QString& path, const QByteArray& text)
{
    if (::symlink(text.constData(), QFile::encodeName(path).constData()) != 0)
        qFatal("couldn't make test link %s", qPrintable(path));
}

void makeFifo(const QString& path)
{
    if (::mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        qFatal("couldn't make test pipe %s", qPrintable(path));
}

QString artefactFolder()
{
    const QString build = qEnvironmentVariable("VARNHOLT_BUILD_DIR", QDir::currentPath());
    const QString folder = build + "/screenshots";
    QDir().mkpath(folder);
    return folder;
}
