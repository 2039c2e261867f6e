/*
 * Checks how a card's live face is chosen and how a pointer over it becomes a video frame. Kind
 * and extension pick a scrubber, a turntable or nothing; for a scrubber, the pointer's x and the
 * card's width give a position from 0 to 1, which with the frame count gives an index.
 */
#include "cards/LiveFaces.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(LiveFaces, ChoosesByKindAndExtension)
{
    const auto file = [](const char* path, FileKind kind) {
        FileItem item;
        item.url = QString::fromLatin1(path);
        item.kind = kind;
        return item;
    };
    FileItem folder = file("/d/Scene.usdz", FileKind::folder);
    folder.isDirectory = true;
    // A batch is refused although both its members are videos that would each get a scrubber
    // alone.
    const FileItem videos
        = *FileItem::batch({file("/d/a.mp4", FileKind::video), file("/d/b.mov", FileKind::video)});

    const struct
    {
        const char* name;
        FileItem item;
        LiveFaces::Kind kind;
    } cases[] = {
        {"a video", file("/d/clip.mp4", FileKind::video), LiveFaces::Kind::Scrubber},
        {"a video whatever its extension", file("/d/clip.xyz", FileKind::video), LiveFaces::Kind::Scrubber},
        {"a model, extension in capitals", file("/d/Model.GLB", FileKind::other),
            LiveFaces::Kind::Turntable},
        {"an obj model", file("/d/teapot.obj", FileKind::other), LiveFaces::Kind::Turntable},
        {"a folder named like a model", folder, LiveFaces::Kind::None},
        {"a batch of videos", videos, LiveFaces::Kind::None},
        {"a USD scene, which has no reader", file("/d/Shot.usdz", FileKind::design), LiveFaces::Kind::None},
        {"a document", file("/d/report.pdf", FileKind::document), LiveFaces::Kind::None},
        {"a sound", file("/d/song.mp3", FileKind::audio), LiveFaces::Kind::None},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LiveFaces::kindFor(c.item), c.kind) << c.name;
}

TEST(LiveFaces, ScrubPositionAndFrame)
{
    // The values fit x divided by the width, taken as at least 1, then held within 0 to 1: 5 over
    // a width of 0 gives 5, held to 1. NaN needs its own care, since it passes through an ordinary
    // clamp.
    const struct
    {
        double x;
        double width;
        double position;
    } positions[] = {
        {0, 200, 0},
        {100, 200, 0.5},
        {200, 200, 1},
        {0.3, 0.5, 0.3}, // narrower than a point: not divided by
        {-20, 200, 0},
        {260, 200, 1},
        {std::nan(""), 200, 0},
        {5, 0, 1},
    };
    for (const auto& c : positions)
        EXPECT_DOUBLE_EQ(LiveFaces::scrubPosition(c.x, c.width), c.position) << c.x << " of " << c.width;

    // The values fit count times position rounded down, with the last index as the cap: 0.999 of
    // 12 is 11.988, so 11, and position 1 would give 12 but stays at 11. An index of -1 means no
    // frame to show.
    const struct
    {
        qsizetype count;
        double position;
        int frame;
    } frames[] = {
        {12, 0, 0},
        {12, 0.5, 6},
        {12, 0.999, 11},
        {12, 1, 11},
        {11, 0, 0}, // one time gave no frame
        {11, 0.5, 5},
        {11, 1, 10},
        {1, 0.7, 0},
        {0, 0.5, -1}, // no frames yet
        {12, -1, -1}, // not scrubbing
        {12, std::nan(""), -1},
    };
    for (const auto& c : frames)
        EXPECT_EQ(LiveFaces::frameIndex(c.count, c.position), c.frame) << c.count << " at " << c.position;
}
