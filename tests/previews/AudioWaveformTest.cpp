#include "previews/AudioWaveform.h"
#include "previews/Renderers.h"

#include "MediaFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cmath>
#include <limits>

using namespace previews;

namespace {

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float infinity = std::numeric_limits<float>::infinity();

// A 500 Hz tone whose loudness steps up in 96 even parts of the file: part i at (i + 1) / 96, so
// the waveform's peaks should read (i + 1) / 96 when each window lies within its part.
std::vector<float> steppedTone(int rate, double seconds)
{
    const qint64 length = qint64(rate * seconds);
    std::vector<float> samples(static_cast<size_t>(length));
    for (qint64 n = 0; n < length; ++n) {
        const qint64 part = n * 96 / length;
        samples[size_t(n)] = float((part + 1) / 96.0 * 0.9 * std::sin(2 * M_PI * 500 * double(n) / rate));
    }
    return samples;
}

} // namespace

TEST(DownsamplePeaks, BinsNormalisesAndSkipsWhatIsNotANumber)
{
    const struct
    {
        const char* name;
        QList<float> values;
        int bins;
        QList<float> expected;
    } cases[] = {
        {"no values", {}, 96, {}},
        {"no bins", {0.5f}, 0, {}},
        {"one bin a value, magnitudes", {0.5f, -1.0f, 0.25f}, 3, {0.5f, 1.0f, 0.25f}},
        {"fewer values than bins repeat", {0.2f, 0.4f}, 4, {0.5f, 0.5f, 1.0f, 1.0f}},
        {"more values than bins take the largest", {0.1f, -0.4f, 0.3f, 0.2f}, 2, {1.0f, 0.75f}},
        {"silence is left as it is", {0.0f, 0.0f, 0.0f}, 3, {0.0f, 0.0f, 0.0f}},
        {"not a number is silence", {notANumber, 0.5f, infinity, -0.25f}, 4, {0.0f, 1.0f, 0.0f, 0.5f}},
        {"nothing but not a number", {notANumber, -infinity}, 2, {0.0f, 0.0f}},
    };
    for (const auto& c : cases) {
        const QList<float> result = downsamplePeaks(c.values, c.bins);
        ASSERT_EQ(result.size(), c.expected.size()) << c.name;
        for (qsizetype i = 0; i < result.size(); ++i)
            EXPECT_FLOAT_EQ(result[i], c.expected[i]) << c.name << " bin " << i;
    }
}

TEST(DurationLabel, RoundsToWholeSecondsAndHoldsWhatIsNotALength)
{
    const struct
    {
        double seconds;
        const char* label;
    } cases[] = {
        {0, "0:00"},
        {59.4, "0:59"},
        {59.6, "1:00"},
        {3600, "60:00"},
        {3725, "62:05"},
        {-5, "0:00"},
        {std::nan(""), "0:00"},
        {std::numeric_limits<double>::infinity(), "0:00"},
        {1e300, "166666:40"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(durationLabel(c.seconds), QString::fromLatin1(c.label)) << c.seconds;
}

// Real files of each kind: short ones decoded whole, long ones read at 96 places.
TEST(ReadWaveform, ReadsTheLoudnessOfEachWindowOfRealFiles)
{
    QTemporaryDir dir;
    const int rate = 8000;
    const struct
    {
        const char* name;
        AVCodecID codec; // AV_CODEC_ID_NONE: a WAV written by hand
        double seconds;
        float tolerance;
    } cases[] = {
        {"short.wav", AV_CODEC_ID_NONE, 50, 0.002f},
        {"short.flac", AV_CODEC_ID_FLAC, 50, 0.002f},
        {"short.mp3", AV_CODEC_ID_MP3, 50, 0.06f},
        {"long.wav", AV_CODEC_ID_NONE, 210, 0.002f},
        {"long.flac", AV_CODEC_ID_FLAC, 210, 0.002f},
        {"long.mp3", AV_CODEC_ID_MP3, 210, 0.06f},
    };
    for (const auto& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        const std::vector<float> samples = steppedTone(rate, c.seconds);
        if (c.codec == AV_CODEC_ID_NONE)
            fixtures::writeWav(path, rate, 1, samples);
        else
            ASSERT_TRUE(fixtures::encodeAudio(path, c.codec, rate, samples)) << c.name;

        QElapsedTimer clock;
        clock.start();
        const std::optional<Waveform> waveform = readWaveform(InputFile(path));
        const qint64 elapsed = clock.elapsed();
        ASSERT_TRUE(waveform) << c.name;
        EXPECT_NEAR(waveform->duration, c.seconds, 0.2) << c.name;
        ASSERT_EQ(waveform->peaks.size(), 96) << c.name;
        for (int i = 0; i < 96; ++i)
            EXPECT_NEAR(waveform->peaks[i], (i + 1) / 96.0, c.tolerance) << c.name << " window " << i;
        RecordProperty(c.name, QString::number(elapsed).toStdString());
    }
}

TEST(ReadWaveform, EdgeFiles)
{
    QTemporaryDir dir;
    const int rate = 8000;

    // Shorter than a window: each window reads from its start to the end of the file, so with a
    // fading sound each peak is the window's first sample.
    std::vector<float> fading(1000);
    for (size_t n = 0; n < fading.size(); ++n)
        fading[n] = float(1000 - n) / 1000;
    fixtures::writeWav(dir.filePath("fading.wav"), rate, 1, fading);
    const std::optional<Waveform> shortFile = readWaveform(InputFile(dir.filePath("fading.wav")));
    ASSERT_TRUE(shortFile);
    for (int i = 0; i < 96; ++i)
        EXPECT_NEAR(shortFile->peaks[i], (1000 - 1000 * i / 96) / 1000.0, 0.001) << "window " << i;
    EXPECT_NEAR(shortFile->duration, 0.125, 1e-9);

    // Silence, and sound only in the second channel: every peak 0, no normalisation.
    fixtures::writeWav(dir.filePath("silent.wav"), rate, 1, std::vector<float>(rate * 2, 0.0f));
    std::vector<float> secondOnly(size_t(rate * 2) * 2, 0.0f);
    for (size_t n = 1; n < secondOnly.size(); n += 2)
        secondOnly[n] = 0.8f;
    fixtures::writeWav(dir.filePath("second channel.wav"), rate, 2, secondOnly);
    for (const char* name : {"silent.wav", "second channel.wav"}) {
        const std::optional<Waveform> waveform
            = readWaveform(InputFile(dir.filePath(QString::fromLatin1(name))));
        ASSERT_TRUE(waveform) << name;
        EXPECT_EQ(waveform->peaks, QList<float>(96, 0.0f)) << name;
        EXPECT_NEAR(waveform->duration, 2, 1e-9) << name;
    }

    // Samples that are not numbers count as silence: the rest is normalised as usual.
    std::vector<float> broken(size_t(rate), notANumber);
    for (size_t n = 0; n < broken.size(); n += 3)
        broken[n] = n < broken.size() / 2 ? 0.25f : 0.5f;
    broken[7] = infinity;
    fixtures::writeWav(dir.filePath("broken.wav"), rate, 1, broken, true);
    const std::optional<Waveform> withNaN = readWaveform(InputFile(dir.filePath("broken.wav")));
    ASSERT_TRUE(withNaN);
    EXPECT_FLOAT_EQ(withNaN->peaks.front(), 1.0f); // its window reaches into the louder half
    for (const float peak : withNaN->peaks)
        EXPECT_TRUE(std::isfinite(peak) && peak >= 0.25f && peak <= 1.0f) << peak;
    fixtures::writeWav(
        dir.filePath("silent nan.wav"), rate, 1, std::vector<float>(size_t(rate), notANumber), true);
    const std::optional<Waveform> allNaN = readWaveform(InputFile(dir.filePath("silent nan.wav")));
    ASSERT_TRUE(allNaN);
    EXPECT_EQ(allNaN->peaks, QList<float>(96, 0.0f));

    // No picture: a header with no sample rate, no frames, bytes that are no audio, no file, and
    // things that are not regular files (a pipe would block a reader for ever).
    fixtures::writeWav(dir.filePath("no rate.wav"), 0, 1, std::vector<float>(4000, 0.5f));
    fixtures::writeWav(dir.filePath("empty.wav"), rate, 1, {});
    writeFile(dir.filePath("noise.mp3"), QByteArray(20000, '\x5a'));
    makeFifo(dir.filePath("pipe.wav"));
    QDir(dir.path()).mkdir("folder.flac");
    for (const char* name :
        {"no rate.wav", "empty.wav", "noise.mp3", "missing.wav", "pipe.wav", "folder.flac"})
        EXPECT_FALSE(readWaveform(InputFile(dir.filePath(QString::fromLatin1(name))))) << name;
}

TEST(RenderWaveform, DrawsBarsAroundTheirLineAndTheLength)
{
    QList<float> peaks(96, 0.0f);
    peaks[1] = 1.0f;
    peaks[2] = std::nanf(""); // drawn as silence
    const std::optional<QImage> picture = renderWaveform(peaks, 59.6, QSize(560, 476), 2);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->size(), QSize(1120, 952));
    EXPECT_EQ(picture->devicePixelRatio(), 2);

    const QColor background = QColor::fromRgbF(0.09f, 0.13f, 0.14f);
    const QColor bar = QColor::fromRgbF(0.28f, 0.78f, 0.76f);
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) <= 2 && std::abs(a.green() - b.green()) <= 2
            && std::abs(a.blue() - b.blue()) <= 2;
    };
    // Points from the bottom-left corner, as the picture is laid out, to pixels.
    const auto pixel
        = [&](double x, double y) { return picture->pixelColor(int(x * 2), int((476 - y) * 2)); };
    const double margin = 0.07 * 560;
    const double step = (560 - 2 * margin) / 96;
    const double centre = 0.55 * 476;
    const double middleOf = 0.3 * step; // the middle of a bar 0.6 steps wide
    // A silent bar is 3 points high around the line; a full one reaches 0.3 of the height up and down.
    EXPECT_TRUE(near(pixel(margin + middleOf, centre), bar));
    EXPECT_TRUE(near(pixel(margin + middleOf, centre + 3), background));
    EXPECT_TRUE(near(pixel(margin + step + middleOf, centre + 0.28 * 476), bar));
    EXPECT_TRUE(near(pixel(margin + step + middleOf, centre - 0.28 * 476), bar));
    EXPECT_TRUE(near(pixel(margin + step + middleOf, centre + 0.32 * 476), background));
    EXPECT_TRUE(near(pixel(margin + 2 * step + middleOf, centre + 3), background));
    EXPECT_TRUE(near(pixel(margin + 0.8 * step, centre), background)); // between bars

    // The label "1:00" stands on its baseline at a tenth of the height, about 0.05 of it tall.
    int top = picture->height();
    int bottom = 0;
    for (int y = int(picture->height() * 0.8); y < picture->height(); ++y) { // below the lowest bar
        for (int x = int(margin * 2); x < int(margin * 2) + 200; ++x) {
            if (picture->pixelColor(x, y).lightness() > 120) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    EXPECT_NEAR(bottom / 2.0, 476 - 0.1 * 476, 2);
    EXPECT_NEAR((bottom - top) / 2.0, 0.05 * 476 * 0.72, 5); // digits stand about 0.72 of the size
    picture->save(artefactFolder() + "/waveform.png");

    EXPECT_FALSE(renderWaveform(peaks, 1, QSize(0, 10), 2));
    EXPECT_TRUE(renderWaveform({}, 1, QSize(64, 54), 2)); // no bars, only the length
}

// Cut short or with bytes overwritten, real files give a waveform or none, never a crash, a hang
// or values out of range.
TEST(ReadWaveform, DamagedFiles)
{
    QTemporaryDir dir;
    const std::vector<float> samples = steppedTone(8000, 60);
    const QString wav = dir.filePath("whole.wav");
    const QString flac = dir.filePath("whole.flac");
    const QString mp3 = dir.filePath("whole.mp3");
    fixtures::writeWav(wav, 8000, 1, samples);
    ASSERT_TRUE(fixtures::encodeAudio(flac, AV_CODEC_ID_FLAC, 8000, samples));
    ASSERT_TRUE(fixtures::encodeAudio(mp3, AV_CODEC_ID_MP3, 8000, samples));
    for (const QString& whole : {wav, flac, mp3}) {
        const QString extension = whole.section('.', -1);
        const QList<QByteArray> damaged = fixtures::damagedCopies(readFile(whole), {0.01, 0.3, 0.9}, 4, 200);
        for (qsizetype i = 0; i < damaged.size(); ++i) {
            const QString path = dir.filePath(QStringLiteral("damaged %1.%2").arg(i).arg(extension));
            writeFile(path, damaged[i]);
            const std::optional<Waveform> waveform = readWaveform(InputFile(path));
            if (!waveform)
                continue;
            EXPECT_EQ(waveform->peaks.size(), 96) << path.toStdString();
            EXPECT_TRUE(std::isfinite(waveform->duration) && waveform->duration > 0) << path.toStdString();
            for (const float peak : waveform->peaks)
                EXPECT_TRUE(peak >= 0 && peak <= 1) << path.toStdString();
        }
    }
}
