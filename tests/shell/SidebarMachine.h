#pragma once

#include "MountFixture.h"
#include "TestSupport.h"
#include "model/AppState.h"

#include <QDir>

// A pretend machine with two drives, "Work" on USB and "Archive" inside, and a state with two
// sources and five projects: pinned, unpinned, on a drive that is not connected, offloaded, and
// on the mounted "Work". Folders are made under `home`.
class SidebarMachine
{
public:
    explicit SidebarMachine(QString home)
        : m_home(std::move(home))
    {
        machine.addDevice({"sdb1", "WORK-UUID", "Work", true, true});
        machine.mount("/dev/sdb1", machine.media("Work"));
        machine.addDevice({"sdc1", "ARCHIVE-UUID", "Archive", false, false});
        machine.mount("/dev/sdc1", machine.root() + "/mnt/Archive");
        machine.install();
    }

    QString folder(const QString& relative) const
    {
        const QString path = m_home + "/" + relative;
        QDir().mkpath(path);
        return path;
    }

    static Project project(const QString& name, const QString& path, bool pinned = true)
    {
        return {QUuid::createUuid(), name, path, int(name[0].unicode()) % 8, {}, pinned, std::nullopt,
            std::nullopt};
    }

    AppState state() const
    {
        AppState state;
        state.onboarded = true;
        state.sources = {{QUuid::createUuid(), "Downloads", folder("Downloads"), "arrow.down.circle"},
            {QUuid::createUuid(), "Desktop", folder("Desktop"), "menubar.dock.rectangle"}};
        Project travel = project("Travel plans", "/media/alice/Travel/Plans");
        travel.drive = ProjectDrive {"TRAVEL-UUID", "Travel Archive SSD", "Plans"};
        Project old = project("Old client", machine.media("Work") + "/Old client", false);
        old.offloaded = OffloadNote {"Work", "WORK-UUID", "Old client", QDateTime::currentDateTimeUtc()};
        QDir().mkpath(machine.media("Work") + "/Film");
        state.projects = {project("Acme", folder("Projects/Acme")),
            project("Brochure", folder("Projects/Brochure"), false), travel, old,
            project("Film", machine.media("Work") + "/Film")};
        return state;
    }

    MountFixture machine;

private:
    QString m_home;
};
