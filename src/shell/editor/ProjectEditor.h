#pragma once

#include "app/AppRecords.h"
#include "model/Project.h"
#include "model/Source.h"
#include "platform/ViewOwned.h"
#include "shell/editor/ProjectRoleList.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class AppModel;

// A file kind as the editor's kind toggles show it.
struct KindChoice
{
    Q_GADGET
    QML_VALUE_TYPE(kindChoice)
    Q_PROPERTY(int kind MEMBER kind CONSTANT)
    Q_PROPERTY(QString name MEMBER name CONSTANT)
    Q_PROPERTY(QString symbol MEMBER symbol CONSTANT)
    Q_PROPERTY(QColor tint MEMBER tint CONSTANT)

public:
    int kind = 0;
    QString name;
    QString symbol;
    QColor tint;
};

struct KindChoiceList
{
    Q_GADGET
    QML_FOREIGN(QList<KindChoice>)
    QML_ANONYMOUS
    QML_SEQUENTIAL_CONTAINER(KindChoice)
};

// The project editor sheet's logic. It follows the application model's project draft: while a
// draft is set it holds a private working copy of the draft's project, and nothing reaches the
// application model until Save succeeds, except "Remove from Varnholt".
class ProjectEditor : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool hasDraft READ hasDraft NOTIFY hasDraftChanged)
    Q_PROPERTY(bool isNew READ isNew NOTIFY isNewChanged)
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(int colorIndex READ colorIndex WRITE setColorIndex NOTIFY colorIndexChanged)
    Q_PROPERTY(QString rootPath READ rootPath NOTIFY rootPathChanged)
    Q_PROPERTY(QString shownRootPath READ shownRootPath NOTIFY rootPathChanged)
    Q_PROPERTY(QUrl pickerFolder READ pickerFolder NOTIFY rootPathChanged)
    Q_PROPERTY(bool isPinned READ isPinned WRITE setPinned NOTIFY isPinnedChanged)
    Q_PROPERTY(bool isOffloaded READ isOffloaded NOTIFY offloadedChanged)
    Q_PROPERTY(QString offloadedTitle READ offloadedTitle NOTIFY offloadedChanged)
    Q_PROPERTY(QString offloadedDate READ offloadedDate NOTIFY offloadedChanged)
    Q_PROPERTY(QString problem READ problem NOTIFY problemChanged)
    Q_PROPERTY(ProjectRoleList* roles READ roles CONSTANT)
    Q_PROPERTY(QStringList templateNames READ templateNames CONSTANT)
    Q_PROPERTY(QList<QColor> palette READ palette CONSTANT)
    Q_PROPERTY(QList<KindChoice> kinds READ kinds CONSTANT)

public:
    explicit ProjectEditor(QObject* parent = nullptr);
    ~ProjectEditor() override;

    bool hasDraft() const { return m_hasDraft; }
    bool isNew() const { return m_isNew; }
    const Project& project() const { return m_project; }
    QString name() const { return m_project.name; }
    void setName(const QString& name);
    int colorIndex() const { return m_project.colorIndex; }
    void setColorIndex(int index);
    QString rootPath() const { return m_project.rootPath; }
    QString shownRootPath() const;
    QUrl pickerFolder() const; // where the folder picker starts
    bool isPinned() const { return m_project.isPinned; }
    void setPinned(bool pinned);
    bool isOffloaded() const { return m_project.offloaded.has_value(); }
    QString offloadedTitle() const;
    QString offloadedDate() const;
    QString problem() const { return m_problem; }
    ProjectRoleList* roles() const { return m_roles.get(); }
    static QStringList templateNames();
    static QList<QColor> palette();
    static QList<KindChoice> kinds(); // indexed by kind number

    Q_INVOKABLE void chooseFolder(const QUrl& folder);
    Q_INVOKABLE void addSubfolder();
    // Lists the folder's subfolders off the main thread, then takes them as the subfolders.
    QCoro::Task<> useExistingSubfolders();
    Q_INVOKABLE void requestExistingSubfolders() { useExistingSubfolders(); }
    Q_INVOKABLE void clearSubfolders();
    Q_INVOKABLE void applyTemplate(int index);
    Q_INVOKABLE void setRoleKey(int row, const QString& typed);
    Q_INVOKABLE void setRoleFolder(int row, const QString& folder);
    Q_INVOKABLE void toggleRoleKind(int row, int kind);
    Q_INVOKABLE void removeRole(int row);
    Q_INVOKABLE void markBackOnComputer();
    // Tidies the working copy, checks it and stores it (its folders are made off the main thread);
    // true when the project was saved and the sheet is done. A second Save while one runs does
    // nothing.
    QCoro::Task<bool> save();
    Q_INVOKABLE void requestSave() { save(); }
    Q_INVOKABLE void remove();
    Q_INVOKABLE void dismiss();

    // Trims a subfolder path piece by piece: ' Links / Old ' becomes 'Links/Old'.
    static QString normalizedFolder(const QString& folder);
    // The name trimmed and every subfolder path normalised.
    static Project tidied(Project project);
    // The first rule the tidied project breaks, as the sentence shown to the user.
    static std::optional<QString> validationProblem(
        const Project& project, const std::optional<Project>& stored, const QList<Source>& sources);
    // The folder a role had when last saved, when renaming it would leave files behind there.
    static std::optional<QString> keptFolder(
        const Project& working, const std::optional<Project>& stored, const Role& role);
    // The line under a subfolder row's folder field.
    static QString hint(const QString& folder, const std::optional<QString>& keptFolder);

signals:
    void hasDraftChanged();
    void isNewChanged();
    void nameChanged();
    void colorIndexChanged();
    void rootPathChanged();
    void isPinnedChanged();
    void offloadedChanged();
    void problemChanged();

private:
    void followDraft();
    void change(const std::function<void(Project&)>& edit);
    void apply(const Project& project);
    void editRole(int row, const std::function<void(Role&)>& edit);
    void refreshRoles();
    void setProblem(const QString& problem);
    std::optional<Project> storedProject() const;

    QPointer<AppModel> m_app;
    std::optional<ProjectDraft> m_loadedDraft;
    bool m_hasDraft = false;
    bool m_isNew = false;
    Project m_project;
    QString m_problem;
    bool m_isSaving = false;
    ViewOwned<ProjectRoleList> m_roles; // the sheet declares the editor before its lists
};
