#pragma once

#include "TestSupport.h"

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// An empty ext4 file system in an image file of its own, for tests to loop-mount as a drive.
class DriveImage
{
public:
    DriveImage(const QString& label, int megabytes)
        : m_path(m_dir.path() + "/drive.img")
    {
        QFile image(m_path);
        if (!image.open(QIODevice::WriteOnly) || !image.resize(qint64(megabytes) * 1024 * 1024)) {
            m_failure = "couldn't make the drive image";
            return;
        }
        image.close();
        if (!run("mkfs.ext4", {"-q", "-F", "-L", label, m_path}))
            m_failure = "couldn't make an ext4 file system";
    }

    // Why there is no file system; empty when there is one.
    const QByteArray& failure() const { return m_failure; }
    const QString& path() const { return m_path; }
    // A folder that lives as long as the image.
    QString folder() const { return m_dir.path(); }

    static bool run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.start(program, arguments);
        return process.waitForFinished(waitBudget(30'000)) && process.exitStatus() == QProcess::NormalExit
            && process.exitCode() == 0;
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_failure;
};
