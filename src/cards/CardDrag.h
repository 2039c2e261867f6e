#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QString>
#include <QtQml/qqmlregistration.h>

class FrameStore;
class TriageModel;

// The drag of the deck's front card onto a project's slot or the Trash. Locations are in the
// triage screen's coordinates (the frame store's space); the translation is the pointer's movement
// since the drag began. A drop files or trashes the card that was picked up: when the front card
// changed meanwhile (its file went, or a key acted on it), the card springs back instead.
class CardDrag : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("engine/TriageModel.h")
    Q_MOC_INCLUDE("cards/FrameStore.h")
    Q_PROPERTY(TriageModel* triageModel READ triageModel WRITE setTriageModel NOTIFY triageModelChanged)
    Q_PROPERTY(FrameStore* frames READ frames WRITE setFrames NOTIFY framesChanged)
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    Q_PROPERTY(QString cardURL READ cardURL NOTIFY activeChanged)
    Q_PROPERTY(QPointF translation READ translation NOTIFY translationChanged)
    // The target under the pointer ("slot:<UUID>" or "trash"), empty over none.
    Q_PROPERTY(QString hovered READ hovered NOTIFY hoveredChanged)

public:
    explicit CardDrag(QObject* parent = nullptr);

    TriageModel* triageModel() const { return m_model; }
    void setTriageModel(TriageModel* model);
    FrameStore* frames() const { return m_frames; }
    void setFrames(FrameStore* frames);
    bool active() const { return !m_cardURL.isEmpty(); }
    QString cardURL() const { return m_cardURL; }
    QPointF translation() const { return m_translation; }
    QString hovered() const { return m_hovered; }

    // The target at a location: the first slot (in slot order) whose rectangle grown by 14 points
    // holds it, else the Trash grown by 24 points, else none.
    Q_INVOKABLE QString hitTest(const QPointF& location);
    // The drag moved: follows the pointer and taps when it comes over a new target.
    Q_INVOKABLE void change(const QString& cardURL, const QPointF& location, const QPointF& translation);
    // The card was let go. Returns "slot" or "trash" when it went there, "none" when the slot's
    // project is gone, and "back" when it springs back onto the deck. The drag is over either way.
    Q_INVOKABLE QString end(const QPointF& location, const QPointF& translation);
    // The drag ends without a drop (the card left the deck while it was held).
    Q_INVOKABLE void cancel();

signals:
    void triageModelChanged();
    void framesChanged();
    void activeChanged();
    void translationChanged();
    void hoveredChanged();

private:
    void setHovered(const QString& hovered);
    void finish();

    QPointer<TriageModel> m_model;
    QPointer<FrameStore> m_frames;
    QString m_cardURL;
    QPointF m_translation;
    QString m_hovered;
};
