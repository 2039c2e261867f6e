#pragma once

#include <QByteArray>
#include <QQuaternion>
#include <QRectF>
#include <QVector2D>
#include <QVector3D>
#include <QtQml/qqmlregistration.h>
#include <QtQuick3D/QQuick3DGeometry>

#include <cstdint>
#include <optional>
#include <vector>

// The paper a trashed card crumples into: a small irregular grid the size of the card, built once
// from a seed, which the paper's shaders bend from a flat card into a faceted ball by one number
// (0 flat, 1 crumpled). Everything here is a pure function of its arguments except the geometry
// item, which only hands a built sheet to the renderer.
// One paper's pose on the stage at one progress.
struct PaperPose
{
    Q_GADGET
    QML_VALUE_TYPE(paperPose)
    Q_PROPERTY(float amount MEMBER amount CONSTANT)
    Q_PROPERTY(QVector3D position MEMBER position CONSTANT)
    Q_PROPERTY(float scale MEMBER scale CONSTANT)
    Q_PROPERTY(QQuaternion rotation MEMBER rotation CONSTANT)
    Q_PROPERTY(float opacity MEMBER opacity CONSTANT)

public:
    float amount = 0; // the crumple: 0 flat, 1 a ball
    QVector3D position; // of the sheet's centre, in scene units (x right, y up; one point each)
    float scale = 1;
    QQuaternion rotation;
    float opacity = 1;
};

namespace paper {

// SplitMix64: the same seed always gives the same draws, so one paper always gets the same sheet.
class SeededGenerator
{
public:
    explicit SeededGenerator(std::uint64_t seed)
        : m_state(seed)
    { }

    std::uint64_t next();
    // Uniform over the closed interval [lo, hi], in steps of 2^-24 of its length.
    float uniform(float lo, float hi);
    // True when bit 17 of a draw is clear.
    bool coin();

private:
    std::uint64_t m_state;
};

inline constexpr int columns = 8; // vertices per line: seven cells across
inline constexpr int minimumRows = 5;
// 16-bit indices hold 65,536 vertices: 8 × 8,192 lines, so at most 8,191 rows. A card that tall
// keeps the row count and gets taller cells.
inline constexpr int maximumRows = 8190;

// The number of cell rows for a card: about square cells, never fewer than five, never more than
// 16-bit indices can reach. None for a size that is not positive and finite.
std::optional<int> rowsFor(double width, double height);

struct SheetMesh
{
    int rows = 0;
    float radius = 0; // a quarter of the card's shorter side: the crumpled ball's radius
    std::vector<QVector3D> positions; // x, y in points about the centre, y up; z the fold noise in [-1, 1]
    std::vector<QVector2D> texture; // (0, 0) is the face picture's top left
    std::vector<std::uint16_t> front; // counter-clockwise seen from +z
    std::vector<std::uint16_t> back; // the same triangles wound the other way
};

// None for a card whose width or height is not positive and finite: such a paper lands at once.
std::optional<SheetMesh> sheetMesh(std::uint64_t seed, double width, double height);

// Where the sheet's vertex shader puts one vertex at a crumple amount: the flat sheet wrapped round
// a sphere of radius `radius / amount` behind its centre, each vertex pushed off the sphere by its
// fold noise. The shader does the same; this is the reference it is checked against.
QVector3D bend(const QVector3D& stored, float radius, float amount);

// One paper's flight, in the stage's points (origin top left, y down).
struct Flight
{
    QRectF card;
    QRectF target;
    bool compact = false;
    float radius = 0; // the sheet's
    QVector3D tumbleAxis {0, 1, 0};
    float spin = 1; // +1 when the Trash is not to the left of the card, else -1
};

// None when either rectangle is not of positive, finite size or lies at no finite place: nothing
// sensible can be drawn, and the paper lands at once.
std::optional<Flight> flightFor(const QRectF& card, const QRectF& target, std::uint64_t seed);

// The paper at progress p (0 flat on the card, 1 a ball gone into the Trash): crumpled by 0.4,
// leaving the card from 0.14 on an arc that rises first, tumbling and shrinking on the way, fading
// over the last eighth of its travel.
PaperPose pose(const Flight& flight, double p);

// A paper brought back out of the Trash runs the throw backwards, eased at both ends: its pose at
// `elapsed` (0 to 1 of its time) is the throw's at this progress.
double returnProgress(double elapsed);

// Seconds at speed 1, and the wait between the hand-off and a thrown paper's start.
inline constexpr double throwDuration = 0.5;
inline constexpr double returnDuration = 0.42;
inline constexpr double handoffWait = 0.035;

} // namespace paper

// The sheet of one paper for the stage: its mesh, with the front triangles as the first subset
// (the face's material) and the back triangles as the second (the back's).
class PaperSheetGeometry : public QQuick3DGeometry
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(double sheetWidth READ sheetWidth WRITE setSheetWidth NOTIFY sheetChanged)
    Q_PROPERTY(double sheetHeight READ sheetHeight WRITE setSheetHeight NOTIFY sheetChanged)
    // The seed as text of a 64-bit number: QML numbers cannot hold every 64-bit value.
    Q_PROPERTY(QString seed READ seed WRITE setSeed NOTIFY sheetChanged)
    Q_PROPERTY(float radius READ radius NOTIFY sheetChanged)
    Q_PROPERTY(bool built READ built NOTIFY sheetChanged)

public:
    explicit PaperSheetGeometry(QQuick3DObject* parent = nullptr);

    double sheetWidth() const { return m_width; }
    void setSheetWidth(double width);
    double sheetHeight() const { return m_height; }
    void setSheetHeight(double height);
    QString seed() const { return QString::number(m_seed); }
    void setSeed(const QString& seed);
    float radius() const { return m_radius; }
    bool built() const { return m_built; }

signals:
    void sheetChanged();

private:
    void empty();
    void rebuild();

    double m_width = 0;
    double m_height = 0;
    std::uint64_t m_seed = 0;
    float m_radius = 0;
    bool m_built = false;
};
