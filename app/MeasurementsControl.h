#pragma once
// The Measurements panel docked in the Trends window: it measures the
// session's history over the window's selected range, remembers its
// settings, and writes the report of the measurements made.

class MeasurementsPanel;
class ReadingHistory;
class TrendsWindow;

MeasurementsPanel* attachMeasurementsPanel(TrendsWindow& window, const ReadingHistory& history);
