/*
 * Hands out one process-wide object whose feedback call does nothing.
 */
#include "platform/Haptics.h"

Haptics& Haptics::shared()
{
    static Haptics haptics;
    return haptics;
}

void Haptics::perform(Pattern) { }
