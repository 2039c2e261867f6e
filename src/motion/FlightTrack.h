#pragma once

#include "cards/CardFace.h"
#include "cards/FrameStore.h"
#include "engine/TriageRecords.h"
#include "motion/FlightGeometry.h"
#include "motion/PaperList.h"
#include "motion/PaperSheet.h"

#include <QEasingCurve>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QtQml/qqmlregistration.h>

class TriageModel;

// One card in flight, drawn by the flight layer: when made it looks up its flight and where the
// flight starts and lands, then places, scales, turns and fades itself from one progress value
// (0 at the start, 1 at the landing). A duplicate's card instead stays where it is and merges into
// the copy that stays (`mergePose`), under reduced motion too, where nothing of it moves. It
// reports the landing to the sorting model exactly once: when its animation ends, at once when the
// flight cannot be drawn (reduced motion for a card that would fly, a window that shows nothing,
// or a place that was never laid out or has no size), when the window is hidden or minimised
// mid-flight (its frames stop), by the clock once it has not moved and its window has
// drawn no frame for a while (the frames that drive it may have stopped unseen), or when the item
// goes away before landing, so a source can always finish its sitting.
//
// A card thrown to the Trash crumples into paper on the layer's 3D stage (`papers`) where the
// window can draw 3D: the track then only shows the card's face until the paper takes over, and
// gives the stage the paper's pose (`paperPose`). Elsewhere it takes the plain arc.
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
    Q_PROPERTY(PaperList* papers READ papers WRITE setPapers NOTIFY planChanged)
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
    // The card crumples into paper: its size, the seed of its sheet, and its pose now.
    Q_PROPERTY(bool isPaper READ isPaper NOTIFY planChanged)
    Q_PROPERTY(QSizeF paperSize READ paperSize NOTIFY planChanged)
    Q_PROPERTY(QString paperSeed READ paperSeed NOTIFY planChanged)
    Q_PROPERTY(PaperPose paperPose READ paperPose NOTIFY progressChanged)
    // Set when the flight's wait is over and it is under way: a paper's face gives way to the sheet.
    Q_PROPERTY(bool underway READ underway NOTIFY underwayChanged)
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
    PaperList* papers() const { return m_papers; }
    void setPapers(PaperList* papers);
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
    bool isPaper() const { return m_paper.has_value(); }
    QSizeF paperSize() const { return m_paper ? m_paper->card.size() : QSizeF(); }
    QString paperSeed() const { return QString::number(m_paperSeed); }
    PaperPose paperPose() const;
    bool underway() const { return m_underway; }

    // Reports the landing; later calls do nothing.
    Q_INVOKABLE void land();
    // The flight's wait is over.
    Q_INVOKABLE void takeOff();

signals:
    void planChanged();
    void progressChanged();
    void landedChanged();
    void drawnChanged();
    void underwayChanged();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void plan();
    // Sets the card off from `m_start`.
    void fly();
    void applyPose();
    void awaitFirstFrame();
    void markDrawn();
    // Lands the flight unless it has moved or its window has drawn a frame within `milliseconds`;
    // watches on while they do.
    void watchForStall(int milliseconds);
    void followWindow(QQuickWindow* window);
    void planPaper(const Flight& flight, const std::optional<QRectF>& start, const std::optional<QRectF>& trash);
    QRectF inLayer(const QRectF& rect) const;

    QPointer<TriageModel> m_model;
    QPointer<FrameStore> m_frames;
    QPointer<QQuickWindow> m_window;
    QPointer<PaperList> m_papers;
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
    bool m_underway = false;
    quint64 m_moves = 0; // steps of the animation and frames of its window so far
    std::optional<paper::Flight> m_paper; // set when the card crumples into paper
    std::uint64_t m_paperSeed = 0;
};
