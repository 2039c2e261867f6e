/*
 * Checks that symbol names lead to icon files and that a symbol is painted in its colour. The
 * names come from the resource symbols.map, which two tests read alike: a line counts when it has
 * exactly two fields and doesn't start with '#', and its first field is the name. Painting goes
 * into an image in memory, so single pixels can be compared.
 */
#include "cards/SymbolImage.h"
#include "TestSupport.h"
#include "model/FileKind.h"

#include <QFile>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

TEST(SymbolImage, EveryNamedSymbolHasItsIcon)
{
    QFile map(":/symbols/symbols.map");
    ASSERT_TRUE(map.open(QIODevice::ReadOnly));
    for (const QByteArray& line : map.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        // An empty line splits into one empty field, so it is skipped here too.
        if (fields.size() != 2 || line.startsWith('#'))
            continue;
        EXPECT_TRUE(QFile::exists(SymbolImage::iconFile(QString::fromLatin1(fields[0]))))
            << fields[0].constData();
    }
    for (FileKind kind : fileKind::all())
        EXPECT_TRUE(SymbolImage::isKnown(fileKind::symbol(kind))) << fileKind::symbol(kind).toStdString();
    EXPECT_FALSE(SymbolImage::isKnown("no.such.symbol"));
    // Even an unknown name yields an existing file, so isKnown() is what tells the two apart.
    EXPECT_TRUE(QFile::exists(SymbolImage::iconFile("no.such.symbol")));
}

TEST(SymbolImage, DrawsTheSymbolInItsColour)
{
    SymbolImage symbol;
    symbol.setName("trash");
    symbol.setSize(32);
    symbol.setColor(QColor(200, 30, 40));
    symbol.setSize(32);
    symbol.setWidth(32);
    symbol.setHeight(32);
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, which could otherwise be counted as drawn.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    symbol.paint(&painter);
    painter.end();

    int drawn = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            const QColor pixel = image.pixelColor(x, y);
            // Partly transparent pixels, as on smoothed edges, are left out: premultiplied storage
            // rounds their colour.
            if (pixel.alpha() == 255) {
                ++drawn;
                EXPECT_EQ(pixel.rgb(), QColor(200, 30, 40).rgb());
            }
        }
    }
    // With nothing drawn the loop would compare no colour and pass, so a minimum of the 1024
    // pixels must be opaque.
    EXPECT_GT(drawn, 50);
}

// The streak's flame, the unreadable folder and the batching symbol, on and off, each have a
// drawing of their own: none borrows the icon of another symbol.
TEST(SymbolImage, TheSymbolsDrawnForTheProgramAreEachTheirOwn)
{
    QFile map(":/symbols/symbols.map");
    ASSERT_TRUE(map.open(QIODevice::ReadOnly));
    QStringList names;
    for (const QByteArray& line : map.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() == 2 && !line.startsWith('#'))
            names.append(QString::fromLatin1(fields[0]));
    }
    for (const QString own : {"flame", "folder.badge.questionmark", "square.stack.3d.down.right",
             "square.stack.3d.down.right.fill"}) {
        for (const QString& other : std::as_const(names)) {
            if (other != own)
                EXPECT_NE(SymbolImage::iconFile(other), SymbolImage::iconFile(own))
                    << own.toStdString() << " looks like " << other.toStdString();
        }
    }
    // Two different files could still hold the same drawing, so the rendered pictures are compared
    // as well.
    EXPECT_NE(SymbolImage::render("square.stack.3d.down.right", QSize(32, 32), Qt::black),
        SymbolImage::render("square.stack.3d.down.right.fill", QSize(32, 32), Qt::black));
}
