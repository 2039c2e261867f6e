#pragma once

#include <QString>

// A copy across volumes is made under ".<UUID>.varnholt-partial" beside its target. While it is
// written, the partial is locked (flock) and noted in the home folder's "partial-copies" folder,
// and the note is locked too. So a partial left by a process that died can be told from one in
// progress: source folders drop theirs when they are scanned, and the notes lead to the others at
// the next start and whenever a drive comes back.

// One partial copy in progress. Main thread or worker, one thread at a time.
class PartialCopy
{
public:
    // Picks the partial's name in `folder` and notes it before anything is written there.
    explicit PartialCopy(const QString& folder);
    // Drops the note once the partial is gone (renamed into place or removed); a partial that
    // couldn't be removed (its drive went away meanwhile) keeps its note for the next sweep.
    ~PartialCopy();
    PartialCopy(const PartialCopy&) = delete;
    PartialCopy& operator=(const PartialCopy&) = delete;

    const QString& path() const { return m_path; }
    // Locks the partial just made, given its descriptor; throws SystemError when someone else
    // holds its lock already.
    void lock(int descriptor);
    // The partial has taken its final name.
    void renamed() { m_renamed = true; }

private:
    QString m_path;
    QString m_note;
    int m_noteDescriptor = -1;
    int m_lock = -1;
    bool m_renamed = false;
};

// The folder of the notes.
QString partialCopyNotesFolder();

// Removes every noted partial whose writer has gone, and its note. A note whose partial's folder
// can't be found (its drive is not mounted) stays for a later sweep. Returns how many partials it
// removed. Blocking: run off the main thread.
int sweepPartialCopies();
