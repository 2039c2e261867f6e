/*
 * Creates the one FolderAccess on first use and returns that same object.
 */
#include "model/FolderAccess.h"

FolderAccess& FolderAccess::shared()
{
    static FolderAccess access;
    return access;
}
