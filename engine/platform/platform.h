#pragma once
// The platform service's face: math conventions, logging, the trace, random numbers, haptic
// pulses and the preferences store.
#include "engine/platform/haptics.h"
#include "engine/platform/log.h"
#include "engine/platform/math.h"
#include "engine/platform/prefs.h"
#include "engine/platform/random.h"
#include "engine/platform/trace.h"
