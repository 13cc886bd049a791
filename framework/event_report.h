// Delivering events to the listener in force, for the library's own code.
#pragma once

#include <ekzip/framework/events.h>

namespace ekzip::framework {

void ReportEvent(const Event& event);

} // namespace ekzip::framework
