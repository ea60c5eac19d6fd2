#pragma once

#include "journey/XDesktop.h"
#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <QRect>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <thread>
#include <utility>
#include <vector>

// The real program in a home of the test's own, against a small site on the resource host that
// logs the player in with a lasting cookie as soon as the game starts; its requests and the
// cookies they carried are logged. The program is started and ended as a player would, and
// started again on the same profile to see what it kept.
class ProfileSession : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path Home() const { return m_dir.path() / "home"; }
    // Where the engine keeps the profile's cookies.
    std::filesystem::path ProfileFolder() const { return Home() / ".local/share/korvalin/browser"; }
    std::filesystem::path CookieStore() const { return ProfileFolder() / "Cookies"; }

    // Serves the site; each game start from now on logs the player in with this value. With
    // stay, the portal logs the player in and starts no game.
    void ServeLogin(const std::string& login, bool stay = false);
    // Starts the program (the built one unless another is named), with the command in front of
    // it when one is given (to run it in a namespace of its own).
    void StartProgram(const std::string& program = {},
                      const std::vector<std::string>& wrapper = {});
    // The player is logged in: after the page that logs in (the game page; with stay, the
    // portal), a request carries the login, so the engine holds the cookie. The page's own
    // request says nothing of that: it is logged as it arrives, before its answer is sent.
    void WaitUntilLoggedIn();
    // Whether the latest start has asked for the portal.
    bool PortalAskedFor() const;
    // Whether the portal's first request of the latest start carried the login.
    ::testing::AssertionResult StartedLoggedIn(const std::string& login);
    // Keeps every thread of the running program on one processor and gives the engine's network
    // thread the idle policy, so that it runs only while the rest of the program waits: as on a
    // busy machine, where it may be the last to run at the quit.
    ::testing::AssertionResult SlowTheEnginesNetworkThread();
    // Gives the slowed thread its normal policy back after the delay, from another thread of
    // the test: beside busy processors an idle thread may not run at all, where a busy machine
    // only runs it late.
    void RestoreTheEnginesNetworkThreadAfter(std::chrono::milliseconds delay);
    // The cross of the game window, then Yes in the quit box.
    void QuitWithTheCross();
    // Clicks the close tip's close button, calls clicked, and waits for the program's end.
    void ClickTheTipsCloseButton(const std::function<void()>& clicked = {});
    void CloseTheLauncher();
    // Waits for the program to end by itself and checks that it ended with exit code 0.
    void ExpectEndWithZero(std::chrono::milliseconds within);
    // What the program wrote on standard error so far.
    std::string ProgramOutput() const;
    void StopProgram() { m_program.reset(); }

private:
    std::vector<journey::XWindow> Windows() const;
    std::optional<journey::XWindow>
    WaitForWindow(const std::function<bool(const journey::XWindow&)>& which,
                  std::chrono::milliseconds timeout);
    std::vector<std::pair<std::string, std::string>> Requests() const;

    TempDir m_dir;
    testkit::Environment m_environment;
    std::unique_ptr<journey::XDesktop> m_x;
    std::unique_ptr<testkit::ChildProcess> m_site;
    std::unique_ptr<testkit::ChildProcess> m_program;
    pid_t m_networkThread = 0;
    std::jthread m_restore; // joined before the program goes
    std::size_t m_requestsBeforeStart = 0;
    int m_starts = 0;
    bool m_stay = false;
    std::string m_login;
};
