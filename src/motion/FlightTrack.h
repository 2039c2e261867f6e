#pragma once

#include "cards/CardFace.h"
#include "engine/TriageRecords.h"
#include "motion/FlightGeometry.h"

#include <QEasingCurve>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class FrameStore;
class TriageModel;

// One card in flight, drawn by the flight layer: when made it looks up its flight and where the
// flight starts and lands, then places, scales, turns and fades itself from one progress value
// (0 at the start, 1 at the landing). A duplicate's card instead stays where it is and merges into
// the copy that stays (`mergePose`). It reports the landing to the sorting model exactly once:
// when its animation ends, at once when the flight cannot be drawn (reduced motion, a window that
// shows nothing, or a place that was never laid out or has no size), when the window is hidden
// or minimised mid-flight (its frames stop), or when the item goes away before landing, so a
// source can always finish its sitting.
class FlightTrack : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_MOC_INCLUDE("engine/TriageModel.h")
    Q_MOC_INCLUDE("cards/FrameStore.h")
    Q_PROPERTY(TriageModel* triageModel READ triageModel WRITE setTriageModel NOTIFY planChanged)
    Q_PROPERTY(FrameStore* frames READ frames WRITE setFrames NOTIFY planChanged)
    // Required, so that a delegate of the model's flights gets it from the flight's role.
    Q_PROPERTY(QString flightID READ flightID WRITE setFlightID NOTIFY planChanged REQUIRED)
    Q_PROPERTY(bool reduceMotion READ reduceMotion WRITE setReduceMotion NOTIFY planChanged)
    Q_PROPERTY(double progress READ progress WRITE setProgress NOTIFY progressChanged)
    // Set when made: whether the card flies (else it has landed at once), and how.
    Q_PROPERTY(bool flies READ flies NOTIFY planChanged)
    Q_PROPERTY(bool isReturn READ isReturn NOTIFY planChanged)
    Q_PROPERTY(double delay READ delay NOTIFY planChanged)
    Q_PROPERTY(double speed READ speed NOTIFY planChanged)
    // How long the flight takes once under way, in milliseconds, and along which curve.
    Q_PROPERTY(int duration READ duration NOTIFY planChanged)
    Q_PROPERTY(QEasingCurve easing READ easing NOTIFY planChanged)
    Q_PROPERTY(bool compact READ compact NOTIFY planChanged)
    Q_PROPERTY(CardFace card READ card NOTIFY planChanged)
    // A duplicate merges in place into the copy that stays instead of flying.
    Q_PROPERTY(bool isMerge READ isMerge NOTIFY planChanged)
    Q_PROPERTY(QString mergeOriginal READ mergeOriginal NOTIFY planChanged)
    Q_PROPERTY(QString mergeKind READ mergeKind NOTIFY planChanged)
    Q_PROPERTY(QString mergeStamp READ mergeStamp NOTIFY planChanged)
    Q_PROPERTY(MergePose mergePose READ mergePose NOTIFY progressChanged)
    Q_PROPERTY(bool landed READ landed NOTIFY landedChanged)
    // Set once a frame showing the card at its start has been drawn: its arc starts then, so that a
    // first frame held up by building many cards does not use up the arc and make the card jump.
    Q_PROPERTY(bool drawn READ drawn NOTIFY drawnChanged)

public:
    explicit FlightTrack(QQuickItem* parent = nullptr);
    ~FlightTrack() override;

    TriageModel* triageModel() const { return m_model; }
    void setTriageModel(TriageModel* model);
    FrameStore* frames() const { return m_frames; }
    void setFrames(FrameStore* frames);
    QString flightID() const { return m_flightID; }
    void setFlightID(const QString& id);
    bool reduceMotion() const { return m_reduceMotion; }
    void setReduceMotion(bool reduce);
    double progress() const { return m_progress; }
    void setProgress(double progress);

    bool flies() const { return m_flies; }
    bool isReturn() const { return m_isReturn; }
    double delay() const { return m_delay; }
    double speed() const { return m_speed; }
    int duration() const;
    QEasingCurve easing() const;
    bool compact() const { return m_compact; }
    CardFace card() const { return m_card; }
    bool isMerge() const { return m_isMerge; }
    QString mergeOriginal() const { return m_merge ? m_merge->original : QString(); }
    QString mergeKind() const;
    QString mergeStamp() const { return m_merge ? m_merge->stamp : QString(); }
    MergePose mergePose() const;
    bool landed() const { return m_landed; }
    bool drawn() const { return m_drawn; }

    // Reports the landing; later calls do nothing.
    Q_INVOKABLE void land();

signals:
    void planChanged();
    void progressChanged();
    void landedChanged();
    void drawnChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void plan();
    void applyPose();
    void awaitFirstFrame();
    void markDrawn();
    void followWindow(QQuickWindow* window);

    QPointer<TriageModel> m_model;
    QPointer<FrameStore> m_frames;
    QPointer<QQuickWindow> m_window;
    QString m_flightID;
    bool m_reduceMotion = false;
    double m_progress = 0;

    bool m_flies = false;
    bool m_isReturn = false;
    double m_delay = 0;
    double m_speed = 1;
    bool m_compact = false;
    CardFace m_card;
    std::optional<Merge> m_merge; // set when the card merges instead of flying
    bool m_isMerge = false;
    QPointF m_direction;
    QRectF m_start; // in this item's parent's coordinates
    QPointF m_delta;
    double m_endScale = 1;
    double m_spin = 0;
    bool m_landed = false;
    bool m_drawn = false;
};
