// A deck gone through twice: the whole program on a real (virtual) X display with 120 photographs
// (1200 by 800) as cards, each skipped in turn until the deck is back where it began, and then
// again. The pictures the second round has the preview helper decode, against those of the first:
// every card has been on screen before, so the target is none.
//
//   deck-second-round-decodes   pictures decoded in the second round, against in the first
#include "BenchSupport.h"
#include "ProgramSupport.h"
#include "cards/ThumbnailLoader.h"
#include "engine/TriageModel.h"

#include <QApplication>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(VarnholtPlugin)
Q_IMPORT_QML_PLUGIN(Varnholt_CorePlugin)

namespace {

constexpr int cards = 120;

// Once the deck is at rest, skips every card once, each once its picture has come in; the
// pictures decoded meanwhile.
int skipRound(RunningProgram& program)
{
    program.waitForStillness(1000, 30'000);
    const ThumbnailLoader& loader = ThumbnailLoader::shared();
    const int before = loader.helperRequests();
    for (int card = 0; card < cards; ++card) {
        program.triage()->skip();
        program.waitForStillness(250, 10'000);
    }
    program.waitForStillness(1000, 30'000);
    return loader.helperRequests() - before;
}

} // namespace

int main(int argc, char** argv)
{
    ProgramHome home;
    QApplication application(argc, argv);
    home.fill(cards, 0);
    RunningProgram program;
    if (!program.waitForDeck(cards))
        return 1;
    const int first = skipRound(program);
    const int second = skipRound(program);
    printBench(QStringLiteral("deck-second-round-decodes"), second, first, QStringLiteral("decodes"));
    return 0;
}
