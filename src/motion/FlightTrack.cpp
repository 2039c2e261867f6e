#include "motion/FlightTrack.h"

#include "cards/CardFace.h"
#include "cards/FrameStore.h"
#include "engine/TriageModel.h"
#include "model/FileKind.h"
#include "model/StoredForm.h"
#include "motion/FlightGeometry.h"
#include "motion/PaperList.h"
#include "motion/Spring.h"

#include <QDateTime>
#include <QQuickWindow>
#include <QTimer>

#include <cmath>

namespace {

// How long a card waits to be drawn before its arc starts anyway.
constexpr int firstFrameWait = 1000;
// How long a flight under way may go without moving before it lands by the clock: its frames may
// have stopped coming without the window saying so. Frames that come slowly keep it flying.
constexpr int landingGrace = 1000;

// The landing goes to the model after the current event: it removes the flight, and with it the
// item that reports it.
void reportLanding(const QPointer<TriageModel>& model, const QString& flightID)
{
    if (!model)
        return;
    QMetaObject::invokeMethod(
        model.data(), [model, flightID] { model->land(flightID); }, Qt::QueuedConnection);
}

} // namespace

FlightTrack::FlightTrack(QQuickItem* parent)
    : QQuickItem(parent)
{
    setFlag(ItemHasContents, false);
    setTransformOrigin(Center);
}

FlightTrack::~FlightTrack()
{
    if (m_papers)
        m_papers->remove(this);
    // Gone before landing (the screen closed mid-flight): the flight still lands.
    if (!m_landed)
        reportLanding(m_model, m_flightID);
}

void FlightTrack::setTriageModel(TriageModel* model)
{
    if (m_model == model)
        return;
    m_model = model;
    emit planChanged();
}

void FlightTrack::setFrames(FrameStore* frames)
{
    if (m_frames == frames)
        return;
    m_frames = frames;
    emit planChanged();
}

void FlightTrack::setFlightID(const QString& id)
{
    if (m_flightID == id)
        return;
    m_flightID = id;
    emit planChanged();
}

void FlightTrack::setReduceMotion(bool reduce)
{
    if (m_reduceMotion == reduce)
        return;
    m_reduceMotion = reduce;
    emit planChanged();
}

void FlightTrack::setPapers(PaperList* papers)
{
    if (m_papers == papers)
        return;
    m_papers = papers;
    emit planChanged();
}

void FlightTrack::setProgress(double progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    ++m_moves;
    emit progressChanged();
    applyPose();
}

int FlightTrack::duration() const
{
    if (m_paper)
        return int(std::lround((m_isReturn ? paper::returnDuration : paper::throwDuration) * m_speed * 1000));
    if (m_isMerge)
        return int(std::lround(
            (m_reduceMotion ? flight::reducedMergeDuration : flight::mergeDuration) * m_speed * 1000));
    if (m_isReturn)
        return Spring::duration(flight::returnResponse * m_speed, flight::returnDamping);
    return int(std::lround(flight::forwardDuration * m_speed * 1000));
}

QEasingCurve FlightTrack::easing() const
{
    // A paper eases its own way through its pose.
    if (m_isMerge || m_paper)
        return QEasingCurve(QEasingCurve::Linear);
    if (m_isReturn)
        return Spring::easing(flight::returnResponse * m_speed, flight::returnDamping);
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.35, 0), QPointF(0.25, 1), QPointF(1, 1));
    return curve;
}

QString FlightTrack::mergeKind() const
{
    return m_merge ? fileKind::rawValue(m_merge->kind) : QString();
}

MergePose FlightTrack::mergePose() const
{
    return flight::mergePose(m_progress, m_direction, m_start.width(), m_reduceMotion);
}

PaperPose FlightTrack::paperPose() const
{
    if (!m_paper)
        return {};
    return paper::pose(*m_paper, m_isReturn ? paper::returnProgress(1 - m_progress) : m_progress);
}

void FlightTrack::takeOff()
{
    if (m_underway)
        return;
    m_underway = true;
    ++m_moves;
    emit underwayChanged();
}

void FlightTrack::land()
{
    if (m_landed)
        return;
    m_landed = true;
    // The paper leaves the stage before its landing is reported.
    if (m_papers)
        m_papers->remove(this);
    emit landedChanged();
    reportLanding(m_model, m_flightID);
}

void FlightTrack::componentComplete()
{
    QQuickItem::componentComplete();
    plan();
}

void FlightTrack::plan()
{
    // Planned once, with the frames, the streak and the motion setting of this moment.
    std::optional<Flight> flight;
    if (m_model) {
        for (const Flight& candidate : m_model->flights()) {
            if (stored::uuidText(candidate.id) == m_flightID)
                flight = candidate;
        }
    }
    if (!flight) {
        m_landed = true; // nothing of ours is in flight
        emit landedChanged();
        return;
    }
    m_isReturn = flight->isReturn;
    m_delay = std::isfinite(flight->delay) ? std::max(flight->delay, 0.0) : 0.0;
    m_speed = flight::speedForStreak(m_model->streak());
    m_card = CardFace::of(flight->item);

    const auto frameOf = [this](const FlightAnchor& anchor) -> std::optional<QRectF> {
        return m_frames ? m_frames->frame(anchor.key()) : std::nullopt;
    };
    const std::optional<QRectF> dragFrame
        = flight->dragFrame && FrameStore::usable(*flight->dragFrame) ? flight->dragFrame : std::nullopt;
    const std::optional<QRectF> targetFrame = frameOf(flight->target);
    const std::optional<QRectF> start
        = flight::startRect(dragFrame, frameOf(flight->card), flight->startsLeaning, targetFrame);
    const std::optional<QRectF> fan = flight->target.kind == FlightAnchor::Kind::slot
        ? frameOf(FlightAnchor::fan(flight->target.projectID))
        : std::nullopt;
    const std::optional<flight::Landing> landing
        = start ? flight::targetAndScale(*start, fan, targetFrame) : std::nullopt;
    const bool merges = flight->merge && start;
    // Nothing would be seen of the flight: it lands now rather than animate behind a hidden window.
    const bool unseen = window() && !window()->isExposed();
    // A card thrown to the Trash crumples into paper where the window draws 3D.
    if (!m_reduceMotion && !unseen && flight->target.kind == FlightAnchor::Kind::trash && !flight->merge && m_papers
        && PaperList::stageAvailable(window(), qmlEngine(this))) {
        planPaper(*flight, dragFrame ? dragFrame : frameOf(flight->card), targetFrame);
        return;
    }
    // Under reduced motion a card lands without flying; a duplicate still merges, in place.
    if ((m_reduceMotion && !merges) || unseen || (!merges && !landing)) {
        emit planChanged();
        land();
        return;
    }
    m_start = *start;
    if (merges) {
        m_merge = flight->merge;
        m_isMerge = true;
        m_direction = flight::mergeDirection(flight->merge->from ? frameOf(*flight->merge->from) : std::nullopt, *start);
    } else {
        m_delta = landing->rect.center() - start->center();
        m_endScale = landing->endScale;
        m_spin = flight::spinTowards(*start, landing->rect);
    }
    fly();
}

void FlightTrack::fly()
{
    m_compact = m_start.width() < flight::compactBelowWidth;
    m_flies = true;
    m_progress = m_isReturn ? 1 : 0;
    setSize(m_start.size());
    applyPose();
    emit planChanged();
    emit progressChanged();
    awaitFirstFrame();
}

void FlightTrack::planPaper(const Flight& flight, const std::optional<QRectF>& start, const std::optional<QRectF>& trash)
{
    m_paperSeed = qHash(flight.id, 0);
    m_paper = start && trash ? paper::flightFor(inLayer(*start), inLayer(*trash), m_paperSeed) : std::nullopt;
    if (!m_paper) {
        // No size to crumple, or no place to go: it lands now rather than fly through nowhere.
        emit planChanged();
        land();
        return;
    }
    // A thrown card shows its face a moment before the paper takes its place.
    if (!m_isReturn)
        m_delay += paper::handoffWait;
    m_start = *start;
    m_papers->add(this);
    fly();
}

QRectF FlightTrack::inLayer(const QRectF& rect) const
{
    QQuickItem* space = m_frames ? m_frames->space() : nullptr;
    if (space && parentItem() && space != parentItem())
        return space->mapRectToItem(parentItem(), rect);
    return rect;
}

void FlightTrack::awaitFirstFrame()
{
    QQuickWindow* shownIn = window();
    // A window that draws nothing (hidden or minimised) must not hold the landing back.
    if (!shownIn || !shownIn->isExposed()) {
        markDrawn();
        return;
    }
    // The swap is announced from the render thread: take it on this one.
    connect(shownIn, &QQuickWindow::frameSwapped, this, &FlightTrack::markDrawn, Qt::QueuedConnection);
    QTimer::singleShot(firstFrameWait, this, &FlightTrack::markDrawn);
}

void FlightTrack::markDrawn()
{
    if (m_drawn)
        return;
    m_drawn = true;
    if (QQuickWindow* shownIn = window())
        disconnect(shownIn, &QQuickWindow::frameSwapped, this, &FlightTrack::markDrawn);
    emit drawnChanged();
    // The animation runs on the window's frames; should they stop unseen, the clock lands it.
    if (m_flies && !m_landed) {
        // A frame counts as a move even while this flight waits to take off.
        if (QQuickWindow* shownIn = window())
            connect(shownIn, &QQuickWindow::afterAnimating, this, [this] { ++m_moves; });
        watchForStall(int(std::lround(m_delay * 1000)) + landingGrace);
    }
}

void FlightTrack::watchForStall(int milliseconds)
{
    const quint64 moves = m_moves;
    QTimer::singleShot(milliseconds, this, [this, moves] {
        if (m_landed)
            return;
        if (m_moves == moves)
            land();
        else
            watchForStall(landingGrace);
    });
}

void FlightTrack::itemChange(ItemChange change, const ItemChangeData& value)
{
    if (change == ItemSceneChange)
        followWindow(value.window);
    QQuickItem::itemChange(change, value);
}

void FlightTrack::followWindow(QQuickWindow* window)
{
    if (m_window)
        disconnect(m_window, &QWindow::visibilityChanged, this, nullptr);
    m_window = window;
    if (!m_window)
        return;
    // A hidden or minimised window draws no frames, so the animation would never end there.
    connect(m_window, &QWindow::visibilityChanged, this, [this](QWindow::Visibility visibility) {
        if (m_flies && (visibility == QWindow::Hidden || visibility == QWindow::Minimized))
            land();
    });
}

void FlightTrack::applyPose()
{
    if (!m_flies)
        return;
    // A merge stays on the card, its layers moving within it; a paper's face waits there.
    const flight::Pose pose = m_isMerge || m_paper ? flight::Pose {}
                                        : flight::arcPose(m_progress, m_delta, m_endScale, m_spin);
    QPointF topLeft = m_start.topLeft() + pose.offset;
    // The store's rectangles are in the triage screen's space; the layer normally is that space.
    QQuickItem* space = m_frames ? m_frames->space() : nullptr;
    if (space && parentItem() && space != parentItem())
        topLeft = space->mapToItem(parentItem(), topLeft);
    setPosition(topLeft);
    setScale(pose.scale);
    setRotation(pose.rotation);
    setOpacity(pose.opacity);
}
