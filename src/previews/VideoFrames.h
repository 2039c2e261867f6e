#pragma once

#include <QList>

// The still frames of a video that its card scrubs through under the pointer.
namespace previews {

constexpr int videoFrameCount = 12;
constexpr int videoFramePixels = 720; // the longer side of a frame at most

// `count` times spread evenly over a video of `duration` seconds, each in the middle of its share:
// (i + 0.5) / count × duration. None unless both are greater than 0 (and the duration finite).
QList<double> frameTimes(int count, double duration);

} // namespace previews
