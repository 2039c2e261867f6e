#pragma once

#include "platform/ViewOwned.h"
#include "triage/ConflictKeys.h"
#include "triage/KeyMap.h"
#include "triage/PendingProject.h"

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

class AppModel;
class QQuickWindow;
class SlotListModel;
struct SlotEntry;
class TriageModel;
struct ConflictPrompt;
struct FileItem;

// What the sorting screen shows beyond its model's own fields, worked out here so the view stays
// thin: the slots, the pending project's subfolders, the subtitle and hints, the name clash; and
// the screen's one piece of display state the key map writes, the open card. The view makes one
// for itself and hands it the source's model; the key presses it gets go through `handleKey`.
class TriageScreen : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(TriageModel* model READ model WRITE setModel NOTIFY modelChanged)
    Q_PROPERTY(bool isWindowActive READ isWindowActive WRITE setWindowActive NOTIFY isWindowActiveChanged)
    Q_PROPERTY(QString expandedID READ expandedID WRITE setExpandedID NOTIFY expandedIDChanged)
    Q_PROPERTY(QAbstractListModel* slotProjects READ slotProjects CONSTANT)
    Q_PROPERTY(int slotCount READ slotCount NOTIFY slotsChanged)
    Q_PROPERTY(QList<QColor> slotColors READ slotColors NOTIFY slotsChanged)
    Q_PROPERTY(int nextColorIndex READ nextColorIndex NOTIFY slotsChanged)
    Q_PROPERTY(QString breathingProjectID READ breathingProjectID NOTIFY breathingProjectIDChanged)
    Q_PROPERTY(bool editorOpen READ editorOpen NOTIFY editorOpenChanged)
    Q_PROPERTY(PendingProject pendingProject READ pendingProject NOTIFY pendingProjectChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY subtitleChanged)
    Q_PROPERTY(int cardCount READ cardCount NOTIFY subtitleChanged)
    Q_PROPERTY(QString nextActionKey READ nextActionKey NOTIFY nextActionChanged)
    Q_PROPERTY(QString nextActionText READ nextActionText NOTIFY nextActionChanged)
    Q_PROPERTY(QString sourceSymbol READ sourceSymbol NOTIFY modelChanged)
    Q_PROPERTY(QString batching READ batching WRITE setBatching NOTIFY batchingChanged)
    Q_PROPERTY(QVariantMap conflictDetails READ conflictDetails NOTIFY conflictDetailsChanged)
    Q_MOC_INCLUDE("engine/TriageModel.h")
    Q_MOC_INCLUDE(<QQuickWindow>)

public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit TriageScreen(QObject* parent = nullptr);
    ~TriageScreen() override;

    // Tests set the time the name-clash sheet's keys are measured by.
    void setClock(Clock clock) { m_clock = std::move(clock); }

    TriageModel* model() const { return m_model; }
    void setModel(TriageModel* model);
    bool isWindowActive() const { return m_isWindowActive; }
    void setWindowActive(bool active);
    QString expandedID() const { return m_expandedID; }
    void setExpandedID(const QString& url);

    QAbstractListModel* slotProjects() const;
    int slotCount() const;
    QList<QColor> slotColors() const { return m_slotColors; }
    int nextColorIndex() const { return m_nextColorIndex; }
    QString breathingProjectID() const { return m_breathingProjectID; }
    bool editorOpen() const { return m_editorOpen; }
    const PendingProject& pendingProject() const { return m_pendingProject; }
    QString subtitle() const { return m_subtitle; }
    int cardCount() const { return m_cardCount; }
    QString nextActionKey() const { return m_nextActionKey; }
    QString nextActionText() const { return m_nextActionText; }
    QString sourceSymbol() const;
    QString batching() const;
    void setBatching(const QString& batching);
    QVariantMap conflictDetails() const { return m_conflictDetails; }

    // What the key map reads now.
    KeyState keyState() const;
    // Carries a key press out; true when it was used. Key repeats are never carried out.
    Q_INVOKABLE bool handleKey(int key, int modifiers, const QString& text);
    // Whether the screen would use the key, so that menu shortcuts leave it to the screen.
    Q_INVOKABLE bool claimsKey(int key, int modifiers, const QString& text) const;
    bool apply(const KeyAction& action);

    // The first showing of the screen starts its model.
    Q_INVOKABLE void start();
    Q_INVOKABLE void rescan();
    Q_INVOKABLE void pressSlot(const QString& projectID);
    // A subfolder button of the picker: the current cards go into that subfolder of the pending project.
    Q_INVOKABLE void pickRole(const QString& roleID);
    Q_INVOKABLE void beginNewProject();
    Q_INVOKABLE void editProject(const QString& projectID);
    Q_INVOKABLE void revealProject(const QString& projectID);
    Q_INVOKABLE void unpinProject(const QString& projectID);
    Q_INVOKABLE void makeProjects(const QList<QUrl>& folders);
    Q_INVOKABLE void revealSource();
    Q_INVOKABLE void chooseSource(const QUrl& folder);
    // A button of the name-clash sheet; `choice` is "skip", "replace" or "conflictsFolder".
    Q_INVOKABLE void resolveConflict(const QString& choice);
    // A key press on the name-clash sheet; true when the key is the sheet's, answered or not.
    Q_INVOKABLE bool handleConflictKey(int key, int modifiers, const QString& text, bool isAutoRepeat);
    // The sheet of that prompt has become visible in the window: it counts as shown once a frame
    // with it has gone to the screen.
    Q_INVOKABLE void conflictSheetAppeared(QQuickWindow* window, const QString& promptID);
    // A frame with the sheet of that prompt is on screen; its keys count from a moment later.
    void noteConflictShown(const QString& promptID);

    // The subtitle under the source's name.
    static QString subtitleFor(bool hasScanError, bool isLoading, int files, int cards);
    // Size and modification time of a file as the name-clash tiles show them; empty texts when
    // the file can't be read.
    static QVariantMap fileDetails(const QString& path);

signals:
    void modelChanged();
    void isWindowActiveChanged();
    void expandedIDChanged();
    void slotsChanged();
    void breathingProjectIDChanged();
    void editorOpenChanged();
    void pendingProjectChanged();
    void subtitleChanged();
    void nextActionChanged();
    void batchingChanged();
    void conflictDetailsChanged();
    // A key is about to send cards to the slot of that project, or make it the pending one: the
    // slot bar brings the slot into view first, so the cards fly to where it shows.
    void slotChosen(const QString& projectID);

private:
    AppModel* app() const;
    std::optional<FileItem> lookedAtCard() const;
    void updateSlots();
    void updateSlotActivity();
    // What landed in the slot's project this sitting, from the sorting model.
    void addActivity(SlotEntry& entry) const;
    QString landedPath(const FileItem& card, const QUuid& projectID) const;
    void updateBreathing();
    void updateEditorOpen();
    void updatePending();
    void updateSubtitle();
    void updateNextAction();
    void updateConflict();
    QCoro::Task<> showConflict(ConflictPrompt prompt);
    void markSeenIfLooking();
    void queueChanged();

    QPointer<TriageModel> m_model;
    QList<QMetaObject::Connection> m_connections;
    bool m_isWindowActive = false;
    QString m_expandedID;
    QString m_frontURL;
    ViewOwned<SlotListModel> m_slots; // the view declares the screen before the slot bar
    QList<QColor> m_slotColors;
    int m_nextColorIndex = 0;
    QString m_breathingProjectID;
    bool m_editorOpen = false;
    PendingProject m_pendingProject;
    QString m_subtitle;
    int m_cardCount = 0;
    QString m_nextActionKey;
    QString m_nextActionText;
    QVariantMap m_conflictDetails;
    // Raised by each change of prompt; details read for an older one are dropped.
    quint64 m_conflictTicket = 0;
    Clock m_clock = [] { return std::chrono::steady_clock::now(); };
    std::optional<std::chrono::steady_clock::time_point> m_conflictShownAt;
    QList<QMetaObject::Connection> m_sheetFrame;
};
