#include "ProgramUnderTest.h"
#include "TestSupport.h"
#include "cards/PreviewProcess.h"
#include "model/AppState.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSet>
#include <QTest>

#include <gtest/gtest.h>

// The real program on a virtual X display, sorting a Downloads folder full of files whose
// contents would take a parser down, beside a font, a PDF and a picture that show their own
// pictures.
namespace {

void writeHostileFiles(const QString& folder)
{
    makeFifo(folder + "/waiting.png");
    makeFifo(folder + "/waiting.pdf");
    makeFifo(folder + "/waiting.ttf");
    writeFile(folder + "/broken.pdf", "%PDF-1.7\n1 0 obj << /Type /Pages /Count 99999999 >>\n" + QByteArray(2000, '\xff'));
    writeFile(folder + "/broken.ttf", QByteArray("OTTO\x00\x0f\xff\xff", 8) + QByteArray(3000, '\x41'));
    QImage picture(400, 300, QImage::Format_RGB32);
    picture.fill(Qt::darkRed);
    picture.save(folder + "/whole.png");
    writeFile(folder + "/truncated.png", readFile(folder + "/whole.png").left(200));
    QFile::remove(folder + "/whole.png");
    // Eight gigabytes that take no room on the disk.
    for (const char* name : {"huge.cube", "huge.ase"}) {
        QFile file(folder + "/" + name);
        file.open(QIODevice::WriteOnly);
        file.resize(qint64(8) << 30);
    }
    // The helper stalls on this one, as on a parser caught in a loop (see the program's
    // environment below).
    picture.fill(Qt::darkGreen);
    picture.save(folder + "/stall.png");
}

void writeShownFiles(const QString& folder)
{
    QPdfWriter writer(folder + "/contract.pdf");
    {
        QPainter painter(&writer);
        QFont title = painter.font();
        title.setPointSize(28);
        painter.setFont(title);
        painter.drawText(QRect(600, 600, 8000, 1200), QStringLiteral("Service Contract"));
        painter.fillRect(QRect(600, 2200, 8000, 120), Qt::darkBlue);
        for (int line = 0; line < 14; ++line)
            painter.fillRect(QRect(600, 2800 + line * 500, 7000 - (line % 3) * 1200, 160), Qt::gray);
    }
    QImage picture(1200, 800, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 800);
    sky.setColorAt(0, QColor(40, 90, 200));
    sky.setColorAt(1, QColor(250, 180, 90));
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(30, 60, 40));
    painter.drawEllipse(QPoint(600, 1100), 900, 500);
    painter.end();
    picture.save(folder + "/hero.png");
    QFile::copy("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", folder + "/Serif.ttf");
}

// The process ids of the program's preview helpers.
QSet<qint64> helpersOf(qint64 program)
{
    QSet<qint64> helpers;
    const QStringList entries = QDir("/proc").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        bool isProcess = false;
        const qint64 id = entry.toLongLong(&isProcess);
        const QByteArray status = isProcess ? readFile("/proc/" + entry + "/stat") : QByteArray();
        // "id (name) state parent …", the name cut to 15 bytes
        const qsizetype nameEnd = status.lastIndexOf(')');
        if (nameEnd < 0 || !status.contains(" (varnholt-previe"))
            continue;
        const QList<QByteArray> fields = status.mid(nameEnd + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == program)
            helpers.insert(id);
    }
    return helpers;
}

} // namespace

TEST(Previews, TheProgramStaysResponsiveAmongHostileFiles)
{
    if (QGuiApplication::platformName() != "xcb")
        GTEST_SKIP() << "needs an X display (runs under xvfb-run)";
    TestEnvironment environment;
    const QString downloads = environment.root() + "/Downloads";
    QDir().mkpath(downloads);
    writeHostileFiles(downloads);
    ASSERT_TRUE(waitForFileClockTick());
    writeShownFiles(downloads);
    ASSERT_TRUE(waitForFileClockTick());
    writeFile(downloads + "/notes.txt", "notes");
    writeFile(qEnvironmentVariable("XDG_CONFIG_HOME") + "/Varnholt/Varnholt.ini",
        "[General]\nbatchDownloads=off\n");
    AppState state;
    state.onboarded = true;
    state.sources = {{QUuid::createUuid(), "Downloads", downloads, "arrow.down.circle"}};
    state.lastSeen = QMap<QString, QDateTime>();
    state.save();

    AccessibilityBus bus;
    ASSERT_TRUE(bus.isReady());
    QProcess varnholt;
    // The helpers have the program's own budget, which runs out on the stalled picture.
    QProcessEnvironment stalling = AccessibilityBus::accessibleEnvironment();
    stalling.insert("VARNHOLT_PREVIEWS_STALL_ON", "stall.png");
    stalling.insert("VARNHOLT_PREVIEWS_BUDGET_MS", QString::number(PreviewProcess::defaultBudget.count()));
    varnholt.setProcessEnvironment(stalling);
    ASSERT_TRUE(startProgram(varnholt));
    ASSERT_TRUE(waitForNames(varnholt, {"notes.txt"}));
    const auto press = [&](const QString& keys) { xdotool({"key", "--delay", "80", keys}); };

    // The grid asks for every card's picture at once, the stalling and the hostile ones with the
    // rest; the helpers' budget runs out on the stalled one, which is killed and replaced.
    press("g");
    QSet<qint64> seen;
    EXPECT_TRUE(waitUntil([&] {
        const QSet<qint64> running = helpersOf(varnholt.processId());
        const bool oneGone = !(seen - running).isEmpty();
        seen += running;
        return oneGone;
    })) << "no helper was replaced";
    EXPECT_EQ(varnholt.state(), QProcess::Running);
    EXPECT_TRUE(saveScreen("previews-grid"));

    // Keys still work: back to the deck, and the newest card goes to the Trash.
    press("g");
    press("Delete");
    const QString trashed = qEnvironmentVariable("XDG_DATA_HOME") + "/Trash/files/notes.txt";
    EXPECT_TRUE(waitUntil([&] { return QFile::exists(trashed); }));
    QTest::qWait(waitBudget(1500));
    EXPECT_TRUE(saveScreen("previews-deck"));

    // Past the font and the picture to the contract, whose first page the preview shows.
    press("s");
    QTest::qWait(400);
    press("s");
    QTest::qWait(400);
    press("space");
    QTest::qWait(waitBudget(2000));
    EXPECT_TRUE(saveScreen("previews-pdf"));
    press("Escape");
    QTest::qWait(300);

    varnholt.terminate();
    ASSERT_TRUE(varnholt.waitForFinished(waitBudget(10'000)));
    EXPECT_EQ(varnholt.exitStatus(), QProcess::NormalExit);
}
