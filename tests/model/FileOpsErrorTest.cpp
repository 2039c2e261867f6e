#include "model/FileOpsError.h"

#include <gtest/gtest.h>

TEST(FileOpsError, Messages)
{
    const struct
    {
        FileOpsError error;
        const char* message;
    } cases[] = {
        {FileOpsError::conflict("/Work/Brand/Links/logo.png"), "logo.png already exists there."},
        {FileOpsError::missing("/d/report.pdf"), "report.pdf is no longer where it was."},
        {FileOpsError::verificationFailed("/d/film.mov"),
            "The copy of film.mov didn't match the original, so nothing was moved."},
        {FileOpsError::undoBlocked("/d/notes.txt"),
            "Couldn't undo: something new is already at notes.txt's old spot."},
        {FileOpsError::sourceChanged("/p/cut.prproj"),
            "cut.prproj changed during offload. Remaining originals were kept on this computer."},
        {FileOpsError::invalidDestination("/anything"), "Choose a destination outside the source project."},
        {FileOpsError::invalidDestination("/else"), "Choose a destination outside the source project."},
        {FileOpsError::driveDisconnected("Archive"),
            "Archive isn't connected. Plug it in to file into this project."},
        {FileOpsError::missing("/d/Folder/"), "Folder is no longer where it was."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.error.message(), QString::fromUtf8(c.message));
}

TEST(FileOpsError, EqualityAndWrapping)
{
    EXPECT_EQ(FileOpsError::missing("/a"), FileOpsError::missing("/a"));
    EXPECT_FALSE(FileOpsError::missing("/a") == FileOpsError::conflict("/a"));

    const FileOperationFailure failure(
        FileOpsError::missing("/d/report.pdf").clone(), {MoveStep::moved("/a", "/b")});
    EXPECT_EQ(failure.message(), "report.pdf is no longer where it was.");
    EXPECT_EQ(failure.remainingSteps().size(), 1);
    EXPECT_THROW(failure.underlying().raise(), FileOpsError);
}
