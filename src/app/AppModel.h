#pragma once

#include "app/AppRecords.h"
#include "app/Drives.h"
#include "app/Projects.h"
#include "app/Sources.h"
#include "model/AppState.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

class Inbox;
class StateWriter;
class TriageModel;
class Updates;
class VolumeMonitor;
struct Volume;

// The one application-wide model: the state file's contents, the sidebar selection, the first run,
// and three parts that own the rest: the sources with one sorting model each (Sources), the
// projects, the editor's draft and folder drops (Projects), and projects on drives (Drives).
// Every change of the state is saved at once, off the main thread and in order (StateWriter); a
// change noted to be saved with a later one is written at quit at the latest.
class AppModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(
        QString accessProblem READ accessProblemText WRITE setAccessProblemText NOTIFY accessProblemChanged)
    Q_PROPERTY(QString homeProblem READ homeProblemText WRITE setHomeProblemText NOTIFY homeProblemChanged)
    Q_PROPERTY(bool isOnboarding READ isOnboarding NOTIFY isOnboardingChanged)
    // Whether the project editor has a draft: the window makes the editor's sheet for the first.
    Q_PROPERTY(bool hasProjectDraft READ hasProjectDraft NOTIFY hasProjectDraftChanged)
    Q_PROPERTY(Updates* updates READ updates CONSTANT)
    Q_MOC_INCLUDE("platform/Updates.h")

public:
    // Without a state: read the state file (or use the defaults), save what the launch changed,
    // and start the sources.
    // With one: use it as it is and never save (for previews and tests). No default argument: a
    // default constructor would make the QML engine build a model of its own instead of create().
    explicit AppModel(std::optional<AppState> given, QObject* parent = nullptr);
    ~AppModel() override;

    // The model views read: the one the program made (the latest made, in tests).
    static AppModel* instance();
    static AppModel* create(QQmlEngine*, QJSEngine*);

    // The state, and a change of it (saved at once when this model persists its state).
    const AppState& state() const { return m_state; }
    void setState(const AppState& state);
    bool persistsState() const { return m_persistsState; }
    // Blocks until every save asked for is on disk (for quitting and tests).
    void waitForSaves() const;
    // How many saves this model has asked for: one per user action.
    int savesRequested() const;

    const std::optional<QString>& accessProblem() const { return m_accessProblem; }
    void setAccessProblem(const std::optional<QString>& problem);
    QString accessProblemText() const { return m_accessProblem.value_or(QString()); }
    void setAccessProblemText(const QString& text);

    // What went wrong with the program's own files in its home folder (the state file that
    // couldn't be saved or read whole, what was seen), for the window to show until the person
    // dismisses it (an empty text). A problem reported while another shows is added to it.
    const std::optional<QString>& homeProblem() const { return m_homeProblem; }
    void reportHomeProblem(const QString& problem);
    QString homeProblemText() const { return m_homeProblem.value_or(QString()); }
    void setHomeProblemText(const QString& text);

    const std::optional<SidebarItem>& selection() const { return m_selection; }
    void setSelection(const std::optional<SidebarItem>& selection);

    bool isOnboarding() const { return m_isOnboarding; }
    bool hasProjectDraft() const;

    VolumeMonitor& volumes() const { return *m_volumes; }
    Updates* updates() const { return m_updates.get(); }

    // The three parts: sources and their sorting models, projects, and projects on drives.
    Sources& sources() const { return *m_sources; }
    Projects& projects() const { return *m_projects; }
    Drives& drives() const { return *m_drives; }
    // What arrived in the sources since the user last looked at each.
    Inbox& inbox() const { return *m_inbox; }

    void startWelcomeTour();
    void finishOnboarding(const QList<Source>& chosen);

signals:
    void stateChanged();
    void accessProblemChanged();
    void homeProblemChanged();
    void selectionChanged();
    void isOnboardingChanged();
    void hasProjectDraftChanged();

private:
    // The parts change the state through these, and save once per action.
    friend class Sources;
    friend class Projects;
    friend class Drives;

    void save();
    // On the main thread, after each save the writer finished: a failure is told once, until a
    // save succeeds again.
    void noteSaved(const std::optional<QString>& problem);
    void changeState(const std::function<void(AppState&)>& change);
    void setOnboarding(bool onboarding);
    void selectFirstSource();
    QCoro::Task<> sweepPartialCopiesInBackground();

    AppState m_state;
    bool m_persistsState = true;
    bool m_unsaved = false; // changed since the last save, to be written with the next
    int m_savesHeld = 0; // while an action of several steps runs, its steps save once at its end
    std::unique_ptr<StateWriter> m_writer; // only when the state persists
    bool m_saveFailing = false;
    std::optional<QString> m_accessProblem;
    std::optional<QString> m_homeProblem;
    std::optional<SidebarItem> m_selection;
    bool m_isOnboarding = false;
    std::unique_ptr<VolumeMonitor> m_volumes;
    std::unique_ptr<Updates> m_updates;
    std::unique_ptr<Projects> m_projects;
    std::unique_ptr<Drives> m_drives;
    // Last, so that the sorting models go first: they refer to the rest while they end.
    std::unique_ptr<Sources> m_sources;
    std::unique_ptr<Inbox> m_inbox; // after the sorting models: it lets go of them first
};

// The defaults of the sorting settings.
void registerSortingDefaults();
