#pragma once
// GMime's headers, for files that also include Qt: GLib's headers use "signals" as a name, which
// Qt defines as a keyword macro, so the macro is set aside while they are read.

#pragma push_macro("signals")
#undef signals
#include <gmime/gmime.h>
#pragma pop_macro("signals")
