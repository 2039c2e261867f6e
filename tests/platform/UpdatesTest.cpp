/*
 * Follows an update check from its configuration, through the signed feed, to the signals an
 * Updates object sends. A feed is a base64 signature, a newline and the JSON body, and SigningKey
 * makes such feeds with a key pair of its own. The configuration and feed tests call the static
 * functions directly. UpdatesTest instead points an Updates object at a local feed file, which a
 * test writes before it calls checkNow and waits for a signal.
 */
#include "platform/Updates.h"
#include "TestSupport.h"
#include "platform/Failure.h"
#include "platform/Preferences.h"
#include "platform/UpdateFeed.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <memory>

namespace {

// An Ed25519 key pair made for the test, signing feeds as a release would.
class SigningKey
{
public:
    SigningKey()
        : m_key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), &EVP_PKEY_free)
    { }

    QString publicKey() const
    {
        // A raw Ed25519 public key is 32 bytes. The length passed in tells OpenSSL how much room
        // there is.
        QByteArray raw(32, Qt::Uninitialized);
        size_t length = size_t(raw.size());
        EVP_PKEY_get_raw_public_key(m_key.get(), reinterpret_cast<unsigned char*>(raw.data()), &length);
        return QString::fromLatin1(raw.toBase64());
    }

    // The signature covers the body byte for byte, so even a changed space in the JSON makes it
    // invalid.
    QByteArray signedFeed(const QByteArray& body) const
    {
        std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
        QByteArray signature(64, Qt::Uninitialized);
        size_t length = size_t(signature.size());
        // The digest stays null because Ed25519 does its own hashing, and OpenSSL refuses a digest
        // named here. For the same reason the body is signed in one call rather than fed in
        // pieces.
        EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, m_key.get());
        EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length,
            reinterpret_cast<const unsigned char*>(body.constData()), size_t(body.size()));
        return signature.toBase64() + '\n' + body;
    }

private:
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> m_key;
};

const QByteArray release = R"({"version": "99.1.0", "page": "https://example.org/varnholt/99.1.0"})";

// Gives the failure's message, or nothing when the feed was accepted. Nothing differs from any
// expected message, so a feed wrongly let through fails its row too.
std::optional<QString> feedProblem(const QByteArray& feed, const QString& key)
{
    try {
        updateFeed::readSignedFeed(feed, key);
        return std::nullopt;
    } catch (const Failure& failure) {
        return failure.message();
    }
}

} // namespace

TEST(UpdatesConfiguration, AnUpdaterNeedsAFeedAndAKey)
{
    const struct
    {
        // Unset (nullopt) and set but empty are different cases: the first falls back to the
        // built-in address, the second leaves no feed at all.
        std::optional<QString> environment;
        const char* built;
        const char* key;
        const char* feed; // none when no updater is made
    } cases[] = {
        {std::nullopt, "", "", nullptr},
        {std::nullopt, "https://example.org/feed", "", nullptr},
        {std::nullopt, "", "a2V5", nullptr},
        {std::nullopt, "https://example.org/feed", "a2V5", "https://example.org/feed"},
        // The variable wins whenever it is set, even empty.
        {QString(""), "https://example.org/feed", "a2V5", nullptr},
        {QString("file:///tmp/feed"), "", "a2V5", "file:///tmp/feed"},
        {QString("file:///tmp/feed"), "https://example.org/feed", "a2V5", "file:///tmp/feed"},
        {QString("file:///tmp/feed"), "https://example.org/feed", "", nullptr},
    };
    for (const auto& c : cases) {
        const auto found = Updates::configuration(c.environment, c.built, c.key);
        EXPECT_EQ(found.has_value(), c.feed != nullptr) << c.built << " " << c.key;
        // A mismatch was already reported above. This check keeps a failing row from reading an
        // empty result or a null address.
        if (found && c.feed) {
            EXPECT_EQ(found->feedAddress, c.feed);
        }
    }
}

TEST(UpdatesConfiguration, AnOrdinaryBuildHasNoUpdaterWhateverTheEnvironmentSays)
{
    // As in the last row of the table above, an address from the environment is no substitute for
    // a key.
    qputenv("VARNHOLT_FEED", "https://example.org/feed");
    EXPECT_EQ(Updates::make(), nullptr);
    qunsetenv("VARNHOLT_FEED");
    EXPECT_EQ(Updates::make(), nullptr);
}

TEST(UpdateFeed, OnlyAFeedSignedWithTheKeyIsRead)
{
    const SigningKey key;
    const SigningKey other;
    const QByteArray good = key.signedFeed(release);
    const updateFeed::Release read = updateFeed::readSignedFeed(good, key.publicKey());
    EXPECT_EQ(read.version, QVersionNumber(99, 1, 0));
    EXPECT_EQ(read.page, QUrl("https://example.org/varnholt/99.1.0"));

    QByteArray tampered = good;
    // This changes the version and the page address in the body but leaves the signature line
    // alone, since base64 has no dots.
    tampered.replace("99.1.0", "99.2.0");
    const QString notSigned = "The update feed isn't signed with this program's key.";
    const QString unreadable = "The update feed can't be read.";
    // The two messages show how far reading got. A signature or key that doesn't decode or match
    // gives notSigned, while a missing signature line, or a signed body that makes no sense, gives
    // unreadable. The too large row is signed and padded with spaces, which JSON allows, so its
    // size is the sole reason to refuse it.
    const struct
    {
        const char* name;
        QByteArray feed;
        QString key;
        QString problem;
    } cases[] = {
        {"tampered", tampered, key.publicKey(), notSigned},
        {"another key", other.signedFeed(release), key.publicKey(), notSigned},
        {"no signature line", release, key.publicKey(), unreadable},
        {"signature not base64", "!!!\n" + release, key.publicKey(), notSigned},
        {"key not base64", good, "not a key!", notSigned},
        {"short key", good, "a2V5", notSigned},
        {"not json", key.signedFeed("hello"), key.publicKey(), unreadable},
        {"no version", key.signedFeed(R"({"page": "https://example.org/"})"), key.publicKey(), unreadable},
        {"a page that is no web page", key.signedFeed(R"({"version": "2.0", "page": "file:///etc/passwd"})"),
            key.publicKey(), unreadable},
        {"too large", key.signedFeed(release + QByteArray(updateFeed::maximumSize, ' ')), key.publicKey(),
            unreadable},
    };
    for (const auto& c : cases)
        EXPECT_EQ(feedProblem(c.feed, c.key), c.problem) << c.name;
}

TEST(UpdateFeed, AFeedSignedWithTheOpensslToolAsTheReadmeShowsIsRead)
{
    TestEnvironment environment;
    const QString key = environment.root() + "/feed-key.pem";
    // The body ends in a newline, as a text file does, and the tool signs that newline too, so the
    // reader must not trim it before checking.
    const QString body = writeFile(environment.root() + "/body.json", release + "\n");
    // Gives the tool's output, or nothing when it fails. A missing tool shows up below as a key
    // file that was not made.
    const auto openssl = [](const QStringList& arguments) {
        QProcess process;
        process.start("openssl", arguments);
        process.waitForFinished(waitBudget(10'000));
        return process.exitCode() == 0 ? process.readAllStandardOutput() : QByteArray();
    };
    openssl({"genpkey", "-algorithm", "ed25519", "-out", key});
    if (!QFile::exists(key))
        GTEST_SKIP() << "no openssl tool";
    // The DER form puts a header before the key, and the last 32 bytes are the raw key, the form
    // that SigningKey::publicKey also gives.
    const QByteArray publicKey
        = openssl({"pkey", "-in", key, "-pubout", "-outform", "DER"}).right(32).toBase64();
    // With -rawin the tool signs the file's contents instead of taking them for a finished digest.
    const QByteArray signature = openssl({"pkeyutl", "-sign", "-inkey", key, "-rawin", "-in", body});
    ASSERT_EQ(signature.size(), 64);
    const updateFeed::Release read = updateFeed::readSignedFeed(
        signature.toBase64() + "\n" + readFile(body), QString::fromLatin1(publicKey));
    EXPECT_EQ(read.version, QVersionNumber(99, 1, 0));
}

namespace {

class UpdatesTest : public ::testing::Test
{
protected:
    // The environment has to be declared first: the settings path and the feed path are both built
    // from its root as the members are initialised in order.
    TestEnvironment environment;
    Preferences preferences {environment.root() + "/settings.ini"};
    SigningKey key;
    QString feed = environment.root() + "/feed/appcast";

    // Each call makes a new object on the same preferences and key, which lets a test stand in for
    // a relaunch.
    std::unique_ptr<Updates> updates()
    {
        return std::make_unique<Updates>(
            Updates::Configuration {QUrl::fromLocalFile(feed).toString(), key.publicKey()}, preferences);
    }
};

} // namespace

TEST_F(UpdatesTest, ACheckTellsOfANewerReleaseAndItsPage)
{
    writeFile(feed, key.signedFeed(release));
    const auto updater = updates();
    // The spy is connected before the check starts. Its wait takes a signal sent after the wait
    // begins, so the test relies on checkNow answering from the event loop, not before it returns.
    QSignalSpy available(updater.get(), &Updates::updateAvailable);
    updater->checkNow();
    ASSERT_TRUE(available.wait(waitBudget(eventWait)));
    EXPECT_EQ(available.first().at(0).toString(), "99.1.0");
    EXPECT_EQ(available.first().at(1).toUrl(), QUrl("https://example.org/varnholt/99.1.0"));
}

TEST_F(UpdatesTest, ACheckTheUserAskedForReportsEveryOutcome)
{
    const auto updater = updates();
    QSignalSpy upToDate(updater.get(), &Updates::upToDate);
    QSignalSpy failed(updater.get(), &Updates::checkFailed);
    QSignalSpy available(updater.get(), &Updates::updateAvailable);

    // A feed that offers the running version itself counts as up to date, so a release has to be
    // strictly newer to be announced.
    writeFile(feed,
        key.signedFeed(R"({"version": ")" + Updates::currentVersion().toUtf8()
            + R"(", "page": "https://example.org/"})"));
    updater->checkNow();
    ASSERT_TRUE(upToDate.wait(waitBudget(eventWait)));
    EXPECT_EQ(upToDate.first().at(0).toString(), Updates::currentVersion());

    QByteArray tampered = key.signedFeed(release);
    tampered.replace("example.org", "example.net");
    writeFile(feed, tampered);
    updater->checkNow();
    ASSERT_TRUE(failed.wait(waitBudget(eventWait)));
    // Taking the entry out empties the spy, so first() below is the missing file's failure and not
    // this one again.
    EXPECT_EQ(failed.takeFirst().at(0).toString(),
        "Couldn't check for updates: The update feed isn't signed with this program's key.");

    QFile::remove(feed);
    updater->checkNow();
    ASSERT_TRUE(failed.wait(waitBudget(eventWait)));
    EXPECT_TRUE(failed.first().at(0).toString().startsWith("Couldn't check for updates: "));
    // None of the three checks, including the one with the tampered newer release, may have
    // announced an update.
    EXPECT_EQ(available.count(), 0);
}

TEST_F(UpdatesTest, TheAutomaticCheckFlagLivesInTheSettings)
{
    auto updater = updates();
    EXPECT_FALSE(updater->automaticallyChecks());
    QSignalSpy changed(updater.get(), &Updates::automaticallyChecksChanged);
    updater->setAutomaticallyChecks(true);
    // Setting the value it already has sends no second signal.
    updater->setAutomaticallyChecks(true);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(updater->automaticallyChecks());

    // After a relaunch the flag reads what was stored.
    updater = updates();
    EXPECT_TRUE(updater->automaticallyChecks());
}

TEST_F(UpdatesTest, TheEnvironmentsFeedIsTheOneRead)
{
    const auto updater = updates();
    EXPECT_EQ(updater->feedUrl(), QUrl::fromLocalFile(feed));
    // The object was made before the variable was set, so the address has to be looked up at each
    // call and not kept from construction.
    qputenv("VARNHOLT_FEED", "https://example.org/test-feed");
    EXPECT_EQ(updater->feedUrl(), QUrl("https://example.org/test-feed"));
    qunsetenv("VARNHOLT_FEED");
}
