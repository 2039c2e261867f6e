#pragma once

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <optional>
#include <utility>

// Points VARNHOLT_HOME, HOME and the XDG folders at a fresh temporary folder for the life of the
// object, and puts the previous values back afterwards.
class TestEnvironment {
public:
    TestEnvironment();
    ~TestEnvironment();

    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QList<std::pair<QByteArray, std::optional<QByteArray>>> m_saved;
};

// Writes a file with the given contents, creating its folder; returns its path.
QString writeFile(const QString& path, const QByteArray& contents = {});
QByteArray readFile(const QString& path);

// The folder where tests leave artefacts worth looking at (screenshots).
QString artefactFolder();
