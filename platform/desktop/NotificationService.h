#pragma once

#include <chrono>
#include <optional>
#include <string>

// What the session bus tells of the desktop's notification area and notification service, each
// asked within a budget on the calling thread. Without a session bus, or without an answer in
// time, nothing is known.
namespace desktop {

// Whether a StatusNotifier host has registered with the session's StatusNotifier watcher, which
// is what makes Qt show its tray icons as StatusNotifier items and their balloons through the
// notification service (org.freedesktop.Notifications). Qt decides so once per process, when its
// first tray icon is made; asked right after that, this gives the same answer.
bool StatusNotifierHostRegistered(std::chrono::milliseconds budget);

// The name of the program that runs the session's StatusNotifier watcher (its /proc/PID/comm),
// or nothing when no watcher answers in time.
std::optional<std::string> StatusNotifierWatcherProgram(std::chrono::milliseconds budget);

// Whether the notification service reads markup in a notification's body (its "body-markup"
// capability); nothing when no service answers.
std::optional<bool> NotificationBodyMarkup(std::chrono::milliseconds budget);

} // namespace desktop
