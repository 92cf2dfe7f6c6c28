#pragma once
// Letting the event loop run in a test: port chunks, timers, socket notifiers.
#include <functional>

// Runs events until the condition holds or the time is up; returns the condition.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 5000);
// Runs events for the given time.
void RunEvents(int milliseconds);
