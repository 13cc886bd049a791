/*
 * Keeps one listener for the whole process and calls it directly from ReportEvent, so OnEvent
 * finishes before the reporting code goes on.
 */
#include "framework/event_report.h"

namespace ekzip {

namespace {

EventListener* installed_listener = nullptr;

} // namespace

EventListener::~EventListener() = default;

// Passing null turns delivery off.
EventListener* SetEventListener(EventListener* listener) {
    EventListener* previous = installed_listener;
    installed_listener = listener;
    return previous;
}

namespace framework {

void ReportEvent(const Event& event) {
    if (installed_listener)
        installed_listener->OnEvent(event);
}

} // namespace framework

} // namespace ekzip
