#pragma once
// The platform service's face: math conventions, logging, the trace, random numbers, haptic
// pulses, the preferences store and whether the window has the focus.
#include "engine/platform/focus.h"
#include "engine/platform/haptics.h"
#include "engine/platform/log.h"
#include "engine/platform/math.h"
#include "engine/platform/prefs.h"
#include "engine/platform/random.h"
#include "engine/platform/trace.h"
