#pragma once

#include "previews/InputFile.h"

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <optional>

// The waveform picture of an audio file: the loudness of 96 short windows spread evenly over the
// file, drawn as bars, with the file's length.
namespace previews {

struct Waveform
{
    QList<float> peaks; // 96 values in 0…1, the loudest window 1 (all 0 for silence)
    double duration = 0; // seconds, finite and positive
};

constexpr int waveformWindows = 96;
constexpr int waveformWindowFrames = 4096;

// The peaks of the first channel and the length of the file; none when it cannot be read as
// audio, has no frames or no sample rate. Only the windows are decoded: a long file is read at 96
// places, never whole, and the work stops at a time budget.
std::optional<Waveform> readWaveform(const InputFile& file);

// The largest magnitude within each of `bins` even slices of the values, scaled so that the
// largest is 1 (left as they are when all are 0). Values that are not finite count as silence.
QList<float> downsamplePeaks(const QList<float>& values, int bins);

// "m:ss" of the length rounded to whole seconds; lengths that are not finite or below 0 read 0:00,
// and absurd ones are held at a limit.
QString durationLabel(double seconds);

std::optional<QImage> renderWaveform(const QList<float>& peaks, double duration, QSize points, double scale);

} // namespace previews
