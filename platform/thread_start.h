// Starting a worker thread, with the tests' way to make a start fail as it
// does when the process is out of threads or address space.
#pragma once

#include <functional>
#include <thread>

namespace ekzip::platform {

// A thread running body. Throws std::system_error, as std::thread does,
// when the system cannot start one (or the tests refuse this start), and
// std::bad_alloc when memory is short.
std::thread StartThread(std::function<void()> body);

// Each backend's: a thread running body that takes the process's signals
// only once it runs, with the mask of the thread that started it; until
// then they go to the other threads.
std::thread StartThreadHoldingSignals(std::function<void()> body);

} // namespace ekzip::platform
