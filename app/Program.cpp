/*
 * Builds the board session and, when there is a window, the controllers in front of it, then
 * connects the window's Trends, report, capture-trends and marker requests to the Trends
 * controller.
 */
#include "app/Program.h"

#include "app/ProcedureMenu.h"
#include "app/SessionWindow.h"
#include "app/TrendsControl.h"
#include "ui/Form1.h"
#include "ui/RecordingMenu.h"

Program::Program(std::unique_ptr<SerialBackend> backend, PortMap ports, std::unique_ptr<SystemPorts> systemPorts)
    : session_(std::make_unique<BoardSession>(noView_, std::move(backend), std::move(ports), std::move(systemPorts)))
{
}

Program::Program(Form1& window, std::unique_ptr<SerialBackend> backend, PortMap ports,
                 std::unique_ptr<SystemPorts> systemPorts)
    : session_(std::make_unique<BoardSession>(window, std::move(backend), std::move(ports), std::move(systemPorts)))
    , shown_(std::make_unique<SessionWindow>(*session_, window))
    , trends_(std::make_unique<TrendsControl>(window, session_.get()))
    , procedures_(std::make_unique<ProcedureMenu>(window, *session_))
{
    // ProcedureMenu connects its own request in its constructor; only the Trends are connected
    // here.
    TrendsControl* trends = trends_.get();
    QObject::connect(&window, &Form1::trendsRequested, trends, &TrendsControl::showWindow);
    RecordingMenu* file = window.recordingMenu();
    QObject::connect(file, &RecordingMenu::saveReportRequested, trends, &TrendsControl::saveReportAsked);
    QObject::connect(file, &RecordingMenu::captureTrendsRequested, trends, &TrendsControl::captureTrendsAsked);
    QObject::connect(&window, &Form1::markerRequested, trends, &TrendsControl::askMarker);
}

Program::~Program() = default;
