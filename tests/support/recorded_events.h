// Records the library's events for the lifetime of the object.
#pragma once

#include <ekzip/framework/events.h>

#include <string>
#include <vector>

namespace ekzip::testing {

class RecordedEvents : public EventListener {
public:
    struct Recorded {
        Event::Kind kind;
        std::string path;
        int cause;
        std::string reason;
    };
    RecordedEvents() : previous_(SetEventListener(this)) {}
    ~RecordedEvents() override { SetEventListener(previous_); }
    void OnEvent(const Event& event) override {
        events.push_back({event.kind, event.path, event.cause, event.reason});
    }
    // How many events of this kind came.
    size_t Count(Event::Kind kind) const {
        size_t n = 0;
        for (const Recorded& e : events)
            n += e.kind == kind ? 1 : 0;
        return n;
    }
    std::vector<Recorded> events;

private:
    EventListener* previous_;
};

} // namespace ekzip::testing
