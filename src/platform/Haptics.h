#pragma once

// Touch feedback on the pointing device. Linux desktops offer no haptics service, so these calls do
// nothing; the class keeps callers and their "haptics" setting as designed, and tests put in a
// recording subclass.
class Haptics
{
public:
    enum class Pattern { Generic, Alignment, LevelChange };

    static Haptics& shared();

    virtual ~Haptics() = default;
    virtual void perform(Pattern pattern);
};
