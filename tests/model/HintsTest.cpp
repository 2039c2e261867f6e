#include "model/Hints.h"
#include "model/StoredForm.h"

#include <gtest/gtest.h>

namespace {

FileItem named(const QString& name, std::optional<QString> domain = std::nullopt)
{
    FileItem item;
    item.url = "/Downloads/" + name;
    item.originDomain = domain;
    return item;
}

} // namespace

TEST(Hints, NameTokens)
{
    const struct
    {
        const char* name;
        QSet<QString> tokens;
    } cases[] = {
        {"IMG_2041 Final-Logo EN (copy).PNG", {"logo"}},
        {"Screenshot 2024-05-01 at 10.22.13.png", {}},
        {"Report.final.pdf", {"report"}},
        {"quarterly budget", {"quarterly", "budget"}},
        {"logo logo LOGO.svg", {"logo"}},
        {"Café_Menü.pdf", {"café", "menü"}},
        {"Cafe\u0301 Sign.png", {"cafe\u0301", "sign"}}, // a combining accent stays inside the word
        {"東京タワー.jpg", {"東京タワー"}},
        {"h264 clip.mp4", {"h264", "clip"}},
        {"123 456.txt", {}},
        {"ab.txt", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Hints::nameTokens(QString::fromUtf8(c.name)), c.tokens) << c.name;
}

TEST(Hints, LearnCountsEachTokenOncePerFile)
{
    Hints hints;
    const QUuid project = QUuid::createUuid();
    const QString key = stored::uuidText(project);
    hints.learn(named("logo logo.svg", "example.com"), project);
    hints.learn(named("logo.png"), project);
    EXPECT_EQ(hints.byToken["logo"][key], 2);
    EXPECT_EQ(hints.byDomain["example.com"][key], 1);

    Hints untouched;
    untouched.learn(named("IMG_1.png"), project);
    EXPECT_EQ(untouched, Hints());
}

TEST(Hints, SuggestionScoring)
{
    const QUuid a = QUuid::createUuid();
    const QUuid b = QUuid::createUuid();
    Hints hints;
    hints.learn(named("brochure.pdf", "client.com"), a);
    hints.learn(named("invoice march.pdf"), b);
    hints.byToken["invoice"].insert("not-a-uuid", 50);

    // One earlier file from the same domain scores 3: enough.
    EXPECT_EQ(hints.suggestion(named("x.zip", "client.com"), {a, b}), a);
    // When that project is not allowed, its score doesn't count.
    EXPECT_EQ(hints.suggestion(named("x.zip", "client.com"), {b}), std::nullopt);
    // One shared token scores 1: not enough; two are.
    EXPECT_EQ(hints.suggestion(named("invoice.pdf"), {a, b}), std::nullopt);
    EXPECT_EQ(hints.suggestion(named("invoice march final.pdf"), {a, b}), b);
    // A token shared with two earlier filings is enough too.
    hints.learn(named("invoice april.pdf"), b);
    EXPECT_EQ(hints.suggestion(named("invoice.pdf"), {a, b}), b);
    // Nothing known: no suggestion.
    EXPECT_EQ(hints.suggestion(named("IMG_1.png"), {a, b}), std::nullopt);
}
