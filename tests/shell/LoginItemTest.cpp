/*
 * Checks turning the start at login on and off against a real entry file under the test's own
 * root. LoginItem writes, removes and reads back the entry, while the tests read or replace the
 * same file directly. To prove that the written command names the right program, execValue takes
 * out the Exec value and execArguments splits it without calling LoginItem, so a quoting mistake
 * in the writer is not repeated in the check.
 */
#include "shell/LoginItem.h"
#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

class LoginItemTest : public ::testing::Test
{
protected:
    TestEnvironment environment;
    // Built from environment, so it must stay declared after it: members are initialised in
    // declaration order.
    QString entry = environment.root() + "/home/.config/autostart/varnholt.desktop";
};

// The command the desktop runs for an Exec value, parsed as the desktop entry rules say.
QStringList execArguments(const QString& value)
{
    QString unescaped;
    // The first pass undoes the escapes of the string value. Four backslashes in a row leave two
    // here, and one after the quoted pass below. A single backslash at the very end is kept.
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            unescaped += next == u'n' ? QChar(u'\n') : next == u't' ? QChar(u'\t') : next;
        } else {
            unescaped += value[i];
        }
    }
    // Done before splitting, so "100%% done" reads "100% done"; other percent codes stay
    // unexpanded.
    unescaped.replace("%%", "%");
    QStringList arguments;
    QString current;
    bool quoted = false;
    // Remembers that the current argument had quotes, so an empty pair still yields an empty
    // argument.
    bool any = false;
    for (qsizetype i = 0; i < unescaped.size(); ++i) {
        const QChar c = unescaped[i];
        // Inside quotes a backslash takes the next character literally, so an escaped quote does
        // not end the quoted part.
        if (quoted && c == u'\\' && i + 1 < unescaped.size()) {
            current += unescaped[++i];
        } else if (c == u'"') {
            quoted = !quoted;
            any = true;
        } else if (c == u' ' && !quoted) {
            if (any || !current.isEmpty())
                arguments.append(current);
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    if (any || !current.isEmpty())
        arguments.append(current);
    return arguments;
}

QString execValue(const QByteArray& entryText)
{
    // The first Exec line wins, whichever group it stands in; without one the result is empty.
    for (const QByteArray& line : entryText.split('\n')) {
        if (line.startsWith("Exec="))
            return QString::fromUtf8(line.mid(5));
    }
    return {};
}

} // namespace

TEST_F(LoginItemTest, EnablingWritesAnEntryThatStartsTheProgramQuietly)
{
    const LoginItem item(entry, "/opt/varnholt/bin/varnholt");
    EXPECT_EQ(item.currentState(), LoginItem::State::Off);

    item.setEnabled(true);
    EXPECT_EQ(item.currentState(), LoginItem::State::On);
    const QByteArray text = readFile(entry);
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_EQ(execValue(text), "\"/opt/varnholt/bin/varnholt\" --autostart");

    // Enabling again keeps one entry.
    item.setEnabled(true);
    EXPECT_EQ(readFile(entry), text);
}

TEST_F(LoginItemTest, DisablingRemovesTheEntry)
{
    const LoginItem item(entry, "/usr/bin/varnholt");
    item.setEnabled(true);
    item.setEnabled(false);
    EXPECT_FALSE(QFileInfo::exists(entry));
    EXPECT_EQ(item.currentState(), LoginItem::State::Off);
    // Nothing to remove is no failure.
    EXPECT_EQ(item.change(false), "");
}

TEST_F(LoginItemTest, TheDesktopTurningTheEntryOffReadsOff)
{
    const LoginItem item(entry, "/usr/bin/varnholt");
    const struct
    {
        const char* text;
        LoginItem::State state;
    } cases[] = {
        {"[Desktop Entry]\nType=Application\nExec=varnholt --autostart\n", LoginItem::State::On},
        {"[Desktop Entry]\nExec=varnholt --autostart\nHidden=true\n", LoginItem::State::Off},
        {"[Desktop Entry]\nHidden = true\n", LoginItem::State::Off},
        {"[Desktop Entry]\nHidden=false\n", LoginItem::State::On},
        {"[Desktop Entry]\nX-GNOME-Autostart-enabled=false\n", LoginItem::State::Off},
        // Keys of another group do not count.
        {"[Desktop Entry]\nExec=varnholt\n[Desktop Action quit]\nHidden=true\n", LoginItem::State::On},
    };
    for (const auto& c : cases) {
        // One item answers for every text, so its state has to come from the file as it is now,
        // not from what the item last wrote.
        writeFile(entry, c.text);
        EXPECT_EQ(item.currentState(), c.state) << c.text;
    }

    // Turning it on again replaces the hidden entry.
    writeFile(entry, "[Desktop Entry]\nHidden=true\n");
    item.setEnabled(true);
    EXPECT_EQ(item.currentState(), LoginItem::State::On);
}

TEST_F(LoginItemTest, APathWithSpacesAndSpecialCharactersIsOneArgument)
{
    const QString paths[] = {
        "/home/ann/My Apps/varnholt",
        R"(/opt/odd "quoted" $HOME `tick` back\slash 100% done/varnholt)",
    };
    for (const QString& path : paths) {
        const LoginItem item(entry, path);
        item.setEnabled(true);
        // A space or quote written without protection would split the path or lose characters, and
        // the list would differ from these two arguments.
        EXPECT_EQ(execArguments(execValue(readFile(entry))), QStringList({path, "--autostart"}))
            << path.toStdString();
    }
}

TEST_F(LoginItemTest, AFailedChangeReportsTheSystemsDescription)
{
    // A file where the autostart folder belongs: even root cannot write the entry.
    writeFile(QFileInfo(entry).absolutePath(), "not a folder");
    const LoginItem item(entry, "/usr/bin/varnholt");
    const QString problem = item.change(true);
    EXPECT_FALSE(problem.isEmpty());
    EXPECT_TRUE(problem.endsWith('.')) << problem.toStdString();
    EXPECT_EQ(item.currentState(), LoginItem::State::Off);
}
