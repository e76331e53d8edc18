#pragma once
// Times on the trends: one format for the whole window (ElapsedText.h).

#include "analysis/ElapsedText.h"
