#include "ProgramUnderTest.h"
#include "TestSupport.h"
#include "model/AppState.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>

#include <gtest/gtest.h>

// The real program on a virtual X display, sorting a Downloads folder of 3D models among other
// files. A card thrown to the Trash crumples into paper on the window's 3D stage, which shares its
// renderer with the models' turning faces: on the deck behind it, and on the paper itself when the
// card is a model. No model, waiting for its mesh or without one, may bring the program down.
namespace {

const char* const modelsCubeObj = "v -1 -1 -1\nv 1 -1 -1\nv 1 1 -1\nv -1 1 -1\n"
                                  "v -1 -1 1\nv 1 -1 1\nv 1 1 1\nv -1 1 1\n"
                                  "f 1 2 3 4\nf 5 8 7 6\nf 1 5 6 2\nf 2 6 7 3\nf 3 7 8 4\nf 5 1 4 8\n";
const char* const modelsPyramidPly = "ply\nformat ascii 1.0\nelement vertex 4\n"
                                     "property float x\nproperty float y\nproperty float z\n"
                                     "element face 4\nproperty list uchar int vertex_indices\nend_header\n"
                                     "0 0 0\n1 0 0\n0 1 0\n0 0 1\n"
                                     "3 0 2 1\n3 0 1 3\n3 0 3 2\n3 1 2 3\n";

class ModelCards : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (QGuiApplication::platformName() != "xcb")
            GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
        QDir().mkpath(downloads);
        QDir().mkpath(acmeFolder);
    }

    void TearDown() override
    {
        if (varnholt.state() == QProcess::NotRunning)
            return;
        varnholt.terminate();
        ASSERT_TRUE(varnholt.waitForFinished(waitBudget(10'000)));
        EXPECT_EQ(varnholt.exitStatus(), QProcess::NormalExit);
    }

    // Writes the files oldest first, each arriving after the one before, so that the deck shows
    // them in the opposite order. The file system's clock is coarser than a millisecond: a file
    // that came within the same tick as the one before is written again.
    void arrive(const QList<std::pair<QString, QByteArray>>& files)
    {
        qint64 previous = 0;
        for (const auto& file : files) {
            const QString path = downloads + "/" + file.first;
            const auto arrived = [&] { return QFileInfo(path).metadataChangeTime().toMSecsSinceEpoch(); };
            ASSERT_TRUE(waitUntil([&] {
                writeFile(path, file.second);
                return arrived() > previous;
            }));
            previous = arrived();
        }
    }

    bool running() const { return varnholt.state() == QProcess::Running; }

    TestEnvironment environment;
    QString downloads = environment.root() + "/Downloads";
    QString trash = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files";
    QString acmeFolder = environment.root() + "/Projects/Acme";
    QProcess varnholt;
};

} // namespace

TEST_F(ModelCards, TrashingFilingAndUndoingAmongModelsKeepsTheProgramAlive)
{
    // The deck, front first: two plain cards, then a model, one the helper finds no model in, and
    // a model of another format.
    ASSERT_NO_FATAL_FAILURE(
        arrive({{"ball.ply", modelsPyramidPly}, {"broken.obj", "v 1 2\nf 7 8 9\nnot a model\n"},
            {"cube.obj", modelsCubeObj}, {"memo.txt", "memo"}, {"notes.txt", "notes"}}));
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnholt/Varnholt.ini",
        "[General]\nbatchDownloads=off\n");
    AppState state;
    state.onboarded = true;
    state.sources = {{QUuid::createUuid(), "Downloads", downloads, "arrow.down.circle"}};
    state.lastSeen = QMap<QString, QDateTime>();
    // A project without subfolders: its digit files the card at once.
    state.projects = {{QUuid::createUuid(), "Acme", acmeFolder, 0, {}, true, {}, {}}};
    state.save();

    AccessibilityBus bus;
    ASSERT_TRUE(bus.isReady());
    varnholt.setProcessEnvironment(AccessibilityBus::accessibleEnvironment());
    ASSERT_TRUE(startProgram(varnholt));
    ASSERT_TRUE(waitForNames(varnholt, {"5 to sort", "notes.txt"}));

    const struct
    {
        const char* what;
        const char* key;
        const char* name;
        QString to;
    } steps[] = {
        {"a card thrown in front of models", "Delete", "notes.txt", trash},
        {"a card filed in front of models", "1", "memo.txt", acmeFolder},
        {"a model thrown with models behind it", "Delete", "cube.obj", trash},
        {"a model without a mesh thrown", "Delete", "broken.obj", trash},
        {"a model filed", "1", "ball.ply", acmeFolder},
    };
    for (const auto& step : steps) {
        xdotool({"key", step.key});
        const QString moved = step.to + "/" + step.name;
        EXPECT_TRUE(waitUntil([&] { return QFile::exists(moved) || !running(); })) << step.what;
        ASSERT_TRUE(running()) << "the program died on " << step.what;
        EXPECT_TRUE(QFile::exists(moved)) << step.what;
        EXPECT_FALSE(QFile::exists(downloads + "/" + step.name)) << step.what;
    }
    EXPECT_TRUE(saveScreen("model-cards-sorted"));

    // Undo brings every file back, newest action first, thrown papers rising out of the Trash
    // among the model cards that came back before them. An undo is taken once every card has
    // landed (the folder reads as clear), and the next once the one before has put its card back
    // on the deck.
    ASSERT_TRUE(waitForNames(varnholt, {"~Downloads is clear"}));
    int undone = 0;
    for (auto step = std::rbegin(steps); step != std::rend(steps); ++step) {
        xdotool({"key", "ctrl+z"});
        ASSERT_TRUE(waitForNames(varnholt, {QStringLiteral("%1 to sort").arg(++undone)})) << step->what;
        EXPECT_TRUE(QFile::exists(downloads + "/" + step->name)) << step->what;
    }
    ASSERT_TRUE(running()) << "the program died undoing";
    for (const auto& step : steps)
        EXPECT_FALSE(QFile::exists(step.to + "/" + step.name)) << step.name;
    EXPECT_EQ(readFile(downloads + "/cube.obj"), modelsCubeObj);
    // The deck shows all five again, read by the program's own thread after the last paper rose.
    EXPECT_TRUE(waitForNames(varnholt, {"5 to sort"}));
    EXPECT_TRUE(running());
    EXPECT_TRUE(saveScreen("model-cards-undone"));
}
