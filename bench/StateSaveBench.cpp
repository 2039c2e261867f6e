// The state is saved on the main thread after every filed file, so a save of a well-used state
// (20 projects, 10,000 learnt tokens) must fit in one 16 ms frame.
#include "BenchSupport.h"
#include "model/AppState.h"
#include "model/StoredForm.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>

// Fills a state in memory, saves it once untimed, then times repeated saves of the same unchanged
// state and reports their median against a fixed budget instead of a measured reference.
int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    QTemporaryDir home;
    // Set before the first save, so that the saves go to a folder that is removed when main
    // returns.
    qputenv("VARNHOLT_HOME", home.path().toUtf8());

    AppState state;
    for (int index = 0; index < 20; ++index) {
        Project project {QUuid::createUuid(), QStringLiteral("Project %1").arg(index),
            QStringLiteral("/home/me/Projects/Project %1").arg(index), index,
            Role::freshCopies(ProjectTemplate::all().first().roles), true, std::nullopt, std::nullopt};
        state.projects.append(project);
    }
    for (int token = 0; token < 10000; ++token) {
        // A reference, since counts inserted into a copy would be lost. Token 27 gets project 7
        // (27 % 20) with count 7 (27 % 7 + 1).
        auto& counts = state.hints.byToken[QStringLiteral("token%1").arg(token)];
        counts.insert(stored::uuidText(state.projects[token % 20].id), token % 7 + 1);
    }
    for (int domain = 0; domain < 200; ++domain)
        state.hints.byDomain[QStringLiteral("site%1.example").arg(domain)].insert(
            stored::uuidText(state.projects[domain % 20].id), 3);

    // Keeps the costs of a first save out of the median.
    state.save();
    const double ours = medianMilliseconds(21, [&] { state.save(); });
    if (qEnvironmentVariableIsSet("VARNHOLT_BENCH_DETAIL")) {
        std::printf("encode %.3fms\n", medianMilliseconds(21, [&] { encodeState(state); }));
    }
    printBench(QStringLiteral("state-save-10k"), ours, 16.0, QStringLiteral("ms"));
    return 0;
}
