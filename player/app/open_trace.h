#pragma once
// The program's trace (see platform/trace.h) for the steps of opening a book,
// marking the phrases and playing them.
#include <string>

#include "platform/trace.h"

inline void OpenTrace(const std::string& step) { Trace(step); }
