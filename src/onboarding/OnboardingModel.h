#pragma once

#include "engine/KeyedListModel.h"
#include "model/Project.h"
#include "model/Source.h"
#include "onboarding/RoleChipList.h"
#include "platform/ViewOwned.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <optional>

class AppModel;
class PracticeDeck;

// One folder the first run offers to sort, with how many files wait in it.
struct FolderChoice
{
    Source source;
    bool isOn = false;
    std::optional<qint64> count; // none while unknown
    bool isLooking = false;
    std::optional<QString> problem; // why it couldn't be counted, in the system's words

    friend bool operator==(const FolderChoice&, const FolderChoice&) = default;

    // Choices are found by their folder, never by position or by the source's identifier.
    QString id() const { return source.normalizedPath(); }
};

// The folder tiles: one row per choice, matched by folder so that tiles stay while counts arrive.
class FolderChoiceList : public KeyedListModel<FolderChoice>
{
    Q_OBJECT

public:
    enum RoleName {
        FolderIDRole = Qt::UserRole + 1,
        NameRole,
        ShownPathRole,
        SymbolRole,
        IsOnRole,
        CountRole, // -1 while unknown
        IsLookingRole,
        ProblemRole, // empty when there is none
    };

    using KeyedListModel::KeyedListModel;

    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

protected:
    QString keyOf(const FolderChoice& choice) const override { return choice.id(); }
};

// What the first-run window needs between its pages: the page shown, the folders to sort with
// their counts, the draft of a first project and the project the practice files into. It touches
// the disk only to count the folders (off the main thread) and, through the application model, to
// make the first project's folders. Ending the first run hands the chosen folders to the
// application model, once.
class OnboardingModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Step step READ step NOTIFY stepChanged)
    Q_PROPERTY(bool isForward READ isForward NOTIFY isForwardChanged)
    Q_PROPERTY(int stepIndex READ stepIndex NOTIFY stepChanged)
    Q_PROPERTY(int stepCount READ stepCount CONSTANT)
    Q_PROPERTY(bool skipsProject READ skipsProject CONSTANT)
    Q_PROPERTY(QAbstractListModel* folders READ folderList CONSTANT)
    Q_PROPERTY(int chosenCount READ chosenCount NOTIFY foldersChanged)
    Q_PROPERTY(QStringList folderProblems READ folderProblems NOTIFY foldersChanged)
    Q_PROPERTY(QString projectName READ projectName WRITE setProjectName NOTIFY projectChanged)
    Q_PROPERTY(int colorIndex READ colorIndex WRITE setColorIndex NOTIFY projectChanged)
    Q_PROPERTY(QString rootPath READ rootPath NOTIFY projectChanged)
    Q_PROPERTY(QString shownRootPath READ shownRootPath NOTIFY projectChanged)
    Q_PROPERTY(QUrl pickerFolder READ pickerFolder NOTIFY projectChanged)
    Q_PROPERTY(bool canCreateProject READ canCreateProject NOTIFY projectChanged)
    Q_PROPERTY(QAbstractListModel* projectRoles READ projectRoleList CONSTANT)
    Q_PROPERTY(int roleCount READ roleCount NOTIFY projectChanged)
    Q_PROPERTY(QString templateID READ templateID NOTIFY templateIDChanged)
    Q_PROPERTY(int subfolderCount READ subfolderCount NOTIFY subfolderRolesChanged)
    Q_PROPERTY(QStringList templateIDs READ templateIDs CONSTANT)
    Q_PROPERTY(QStringList templateNames READ templateNames CONSTANT)
    Q_PROPERTY(QString projectProblem READ projectProblem NOTIFY projectProblemChanged)
    Q_PROPERTY(bool isFinished READ isFinished NOTIFY isFinishedChanged)
    Q_PROPERTY(QList<QColor> backdropColors READ backdropColors NOTIFY projectChanged)
    Q_MOC_INCLUDE("onboarding/PracticeDeck.h")

public:
    enum Step { Welcome, Folders, ProjectPage, Practice };
    Q_ENUM(Step)

    // Reads the application model (the one the program made, for views) and the standard folders;
    // changes nothing.
    explicit OnboardingModel(QObject* parent = nullptr);
    explicit OnboardingModel(AppModel* app, QObject* parent = nullptr);
    ~OnboardingModel() override;

    Step step() const { return m_step; }
    bool isForward() const { return m_isForward; }
    QList<Step> steps() const;
    int stepIndex() const;
    int stepCount() const { return int(steps().size()); }
    bool skipsProject() const { return m_skipsProject; }

    const QList<FolderChoice>& folderChoices() const { return m_folders->items(); }
    FolderChoiceList* folders() const { return m_folders.get(); }
    QAbstractListModel* folderList() const { return m_folders.get(); }
    QList<Source> chosenFolders() const;
    int chosenCount() const { return int(chosenFolders().size()); }
    // "<name>: <why it can't be read>" for each switched-on folder that couldn't be counted.
    QStringList folderProblems() const;

    const Project& project() const { return m_project; }
    QString projectName() const { return m_project.name; }
    void setProjectName(const QString& name);
    int colorIndex() const { return m_project.colorIndex; }
    void setColorIndex(int index);
    QString rootPath() const { return m_project.rootPath; }
    QString shownRootPath() const;
    QUrl pickerFolder() const;
    bool canCreateProject() const;
    RoleChipList* projectRoles() const { return m_projectRoles.get(); }
    QAbstractListModel* projectRoleList() const { return m_projectRoles.get(); }
    int roleCount() const { return int(m_project.roles.size()); }
    QString templateID() const { return m_templateID; }
    const std::optional<QList<Role>>& subfolderRoles() const { return m_subfolderRoles; }
    int subfolderCount() const { return m_subfolderRoles ? int(m_subfolderRoles->size()) : -1; }
    static QStringList templateIDs();
    static QStringList templateNames();
    QString projectProblem() const { return m_projectProblem.value_or(QString()); }
    bool isFinished() const { return m_isFinished; }
    // The draft's colour, then the whole palette.
    QList<QColor> backdropColors() const;
    // The landing sound of a tap on the welcome page's picture.
    Q_INVOKABLE static void playTap();

    // The project the practice files into: the first slot project, else a pretend one made anew.
    Project practiceProject() const;
    // A fresh practice deck of the practice project, owned by `parent` (the practice page).
    Q_INVOKABLE PracticeDeck* newPracticeDeck(QObject* parent) const;

    Q_INVOKABLE void next();
    Q_INVOKABLE void back();
    // Tiles name their choice by its folder (FolderChoice::id).
    Q_INVOKABLE void toggle(const QString& folderID);
    Q_INVOKABLE void retry(const QString& folderID);
    // A folder the user picked: adds it, or switches on the choice of the same folder.
    Q_INVOKABLE void addFolder(const QUrl& folder);
    void addFolderPath(const QString& path);
    // Counts every switched-on choice whose count is unknown, one after another.
    Q_INVOKABLE void startCounting() { countFolders(); }
    QCoro::Task<> countFolders();
    QCoro::Task<> countFolder(QString folderID);

    // The draft's folder, picked by the user; its name and subfolders follow unless typed.
    Q_INVOKABLE void chooseProjectFolder(const QUrl& folder);
    QCoro::Task<> chooseProjectFolderPath(QString path);
    Q_INVOKABLE void applyTemplate(const QString& layout);
    Q_INVOKABLE void createProject();
    // What createProject does, to be awaited: the project is saved (and its folders made) off the
    // main thread.
    QCoro::Task<> makeProject();

    // Ends the first run with the switched-on folders, once: the clear sound, then the
    // application model takes the folders. Later calls do nothing.
    Q_INVOKABLE void finish();

    // Why a folder can't be the first project's folder, or none when it can: the folders to sort,
    // the home folder, the root and other projects' folders are compared with every symbolic link
    // resolved.
    static std::optional<QString> projectFolderRefusal(const Project& project, const QList<Source>& sorted,
        const QList<Project>& others, const QString& home);

signals:
    void stepChanged();
    void isForwardChanged();
    void foldersChanged();
    void projectChanged();
    void templateIDChanged();
    void subfolderRolesChanged();
    void projectProblemChanged();
    void isFinishedChanged();

private:
    void setStep(Step step, bool forward);
    void setFolders(const QList<FolderChoice>& folders);
    void changeChoice(const QString& folderID, const std::function<void(FolderChoice&)>& change);
    std::optional<FolderChoice> choice(const QString& folderID) const;
    void setProject(const Project& project);
    void setTemplateID(const QString& id);
    void setSubfolderRoles(const std::optional<QList<Role>>& roles);
    void setProjectProblem(const std::optional<QString>& problem);

    QPointer<AppModel> m_app;
    Step m_step = Welcome;
    bool m_isForward = true;
    // The first run declares this model before its pages, which show these lists.
    ViewOwned<FolderChoiceList> m_folders;
    Project m_project;
    QString m_templateID = QStringLiteral("none");
    std::optional<QList<Role>> m_subfolderRoles;
    std::optional<QString> m_projectProblem;
    ViewOwned<RoleChipList> m_projectRoles;
    bool m_skipsProject = false;
    bool m_isFinished = false;
    bool m_isMakingProject = false;
    quint64 m_folderGeneration = 0;
};
