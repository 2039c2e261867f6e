/*
 * Pins the wording, equality and throwing behaviour of the file operation errors. A table maps one
 * error value after another to the exact sentence a user reads, then errors are compared by value.
 * The last test wraps an error together with steps in a failure and checks that both come through
 * intact, read directly and after being thrown.
 */
#include "model/FileOpsError.h"

#include <gtest/gtest.h>

TEST(FileOpsError, MessagesNameTheFile)
{
    const struct
    {
        FileOpsError error;
        const char* message;
    } cases[] = {
        {FileOpsError::conflict("/Work/Brand/Links/logo.png"), "logo.png already exists there."},
        {FileOpsError::missing("/home/me/Downloads/report.pdf"), "report.pdf is no longer where it was."},
        {FileOpsError::verificationFailed("/home/me/Downloads/clip.mov"),
            "The copy of clip.mov didn't match the original, so nothing was moved."},
        {FileOpsError::undoBlocked("/home/me/Downloads/notes.txt"),
            "Couldn't undo: something new is already at notes.txt's old spot."},
        {FileOpsError::sourceChanged("/Work/Acme/brief.docx"),
            "brief.docx changed during offload. Remaining originals were kept on this computer."},
        {FileOpsError::invalidDestination("/Work/Acme"), "Choose a destination outside the source project."},
        {FileOpsError::invalidDestination("/elsewhere/entirely"),
            "Choose a destination outside the source project."},
        {FileOpsError::driveDisconnected("Archive"),
            "Archive isn't connected. Plug it in to file into this project."},
        {FileOpsError::driveLost("Archive", "/home/me/Downloads/s24.jpg"),
            "Archive was disconnected while copying s24.jpg."},
        {FileOpsError::missing("/home/me/Downloads/Album/"), "Album is no longer where it was."},
        {FileOpsError::stillBeingWritten("/home/me/Downloads/capture.log"),
            "capture.log is still being written. Try again once it’s finished."},
    };
    // The expected texts are UTF-8 bytes, and one holds a typographic apostrophe, so they are
    // decoded explicitly before comparing. In the Album case a trailing slash must not leave the
    // name empty.
    for (const auto& c : cases)
        EXPECT_EQ(c.error.message(), QString::fromUtf8(c.message)) << c.message;
}

TEST(FileOpsError, EqualOnlyForTheSameCaseAndValue)
{
    EXPECT_EQ(FileOpsError::missing("/a/report.pdf"), FileOpsError::missing("/a/report.pdf"));
    EXPECT_FALSE(FileOpsError::missing("/a/report.pdf") == FileOpsError::conflict("/a/report.pdf"));
    // Both errors read "report.pdf is no longer where it was.", yet they differ: equality looks at
    // the whole path, not at the message.
    EXPECT_FALSE(FileOpsError::missing("/a/report.pdf") == FileOpsError::missing("/b/report.pdf"));
}

TEST(FileOperationFailure, ReadsAsItsUnderlyingErrorAndKeepsTheSteps)
{
    const QList<MoveStep> steps {MoveStep::trashed("/a/report.pdf", "/t/files/report.pdf")};
    const FileOperationFailure failure(FileOpsError::missing("/a/report.pdf").clone(), steps);
    EXPECT_EQ(failure.message(), "report.pdf is no longer where it was.");
    EXPECT_EQ(failure.remainingSteps(), steps);
    EXPECT_EQ(
        dynamic_cast<const FileOpsError&>(failure.underlying()), FileOpsError::missing("/a/report.pdf"));

    try {
        // Raising a clone must throw the full type. If clone or raise fell back to a base class,
        // the handler below wouldn't match and the steps would be lost to the catcher.
        failure.clone()->raise();
        ADD_FAILURE() << "raise() returned";
    } catch (const FileOperationFailure& thrown) {
        EXPECT_EQ(thrown.remainingSteps(), steps);
        EXPECT_STREQ(thrown.what(), "report.pdf is no longer where it was.");
    }
}
