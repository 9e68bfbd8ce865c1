/*
 * current() answers the installed clock, or a static system Clock while none is set.
 */
#include "platform/clock.h"

namespace {
const Clock systemClock;
const Clock* g_current = nullptr;
} // namespace

const Clock& Clock::current() { return g_current ? *g_current : systemClock; }

void Clock::setCurrent(const Clock* clock) { g_current = clock; }
