/*
 * Plays a player's session from outside the program: it writes mouse and key input to the
 * program's X windows and reads back the windows, its output log, its exit code and the site's
 * request log. SetUp prepares the home and the X desktop; a test then calls ServeLogin,
 * StartProgram and WaitUntilLoggedIn, quits, and starts again to ask StartedLoggedIn what was
 * kept. StartProgram marks how long the request log is, and the later checks read from that mark,
 * so an earlier run's requests do not count. Steps that fail with ASSERT leave just their own
 * method, so tests look at HasFatalFailure before going on.
 */
#include "profile/ProfileSession.h"

#include "support/Loopback.h"
#include "support/Wait.h"

#include <algorithm>
#include <fstream>
#include <sched.h>
#include <sstream>

using namespace std::chrono_literals;
namespace fs = std::filesystem;

namespace {

// The resource host that the default build names.
constexpr std::uint16_t kSitePort = KORVALIN_DEMO_PORT;
// Windows are told apart by size: these two name the launcher and the close tip, and
// QuitWithTheCross takes a window of neither size, wider than 600, for the game.
const QSize kLauncherSize{1280, 768};
const QSize kTipSize{350, 133};
// The cross is located from the window's right edge, as its panel sits there. In a window 1000
// wide its x is 1000 - 2 - 422 + 396 = 972, where 396 is the button's left 380 plus half its width
// of 32.
constexpr int kPanel3Width = 422; // at the right of the game window's title bar
constexpr int kFrameMargin = 2;
const char* const kQuitBoxTitle = "呜呜呜。。。";
const char* const kRedirectPath = "/publish/hot_update/url_redirect/";
// The name the engine gives the thread that runs its network service.
const char* const kNetworkThreadName = "NetworkService";

// Whether a request's Cookie header ("a=1; b=2") holds the login with exactly this value.
bool CarriesLogin(const std::string& cookies, const std::string& login)
{
    // Whole cookies are compared, so "login=quick-10" does not pass for "quick-1". The space after
    // each semicolon is stripped first: "a=1; login=late-1" gives "a=1" and "login=late-1".
    std::istringstream in(cookies);
    for (std::string cookie; std::getline(in, cookie, ';');) {
        cookie.erase(0, cookie.find_first_not_of(' '));
        if (cookie == "login=" + login)
            return true;
    }
    return false;
}

} // namespace

void ProfileSession::SetUp()
{
    fs::create_directories(Home() / "Desktop");
    const auto runtime = m_dir.path() / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    m_environment.Set("HOME", Home().string());
    m_environment.Set("XDG_CONFIG_HOME", (Home() / ".config").string());
    m_environment.Set("XDG_DATA_HOME", (Home() / ".local/share").string());
    m_environment.Set("XDG_CACHE_HOME", (Home() / ".cache").string());
    m_environment.Set("XDG_RUNTIME_DIR", runtime.string());
    // Created last, since it is given the environment filled in above.
    m_x = std::make_unique<journey::XDesktop>(m_environment);
}

void ProfileSession::TearDown()
{
    // The output is printed while the test's folder, which holds the log, still exists.
    if (HasFailure())
        std::cout << "The program said:\n" << ProgramOutput() << "\n";
    m_program.reset();
    m_site.reset();
}

void ProfileSession::ServeLogin(const std::string& login, bool stay)
{
    // The former site has to release the port first; otherwise the wait for a listener below could
    // be met by the old site, which hands out the old login.
    m_site.reset();
    ASSERT_TRUE(WaitFor([] { return !testkit::SomeoneListensOn(kSitePort); }, 30s))
        << "port " << kSitePort << " is taken";
    m_stay = stay;
    // WaitUntilLoggedIn later looks for this value, and m_stay tells it which page sets it.
    m_login = login;
    const std::string loginSite = KORVALIN_SOURCE_DIR "/tests/profile/login_site.py";
    std::vector<std::string> command{"python3", loginSite,
                                     "--port",  std::to_string(kSitePort),
                                     "--log",   (m_dir.path() / "requests.log").string(),
                                     "--login", login};
    if (stay)
        command.push_back("--stay");
    m_site =
        std::make_unique<testkit::ChildProcess>(command, m_environment, m_dir.path() / "site.log");
    ASSERT_TRUE(WaitFor([] { return testkit::SomeoneListensOn(kSitePort); }, 60s))
        << "the site does not listen";
}

void ProfileSession::StartProgram(const std::string& program,
                                  const std::vector<std::string>& wrapper)
{
    // The former run is dropped before the requests are counted, so that its last requests fall
    // before the mark.
    m_program.reset();
    m_requestsBeforeStart = Requests().size();
    std::vector<std::string> command = wrapper;
    // The program comes last, as an argument of the wrapper, which has to run it: in "sh -c '...;
    // exec "$@"' folder" the folder is $0 and the program $1.
    command.push_back(program.empty() ? KORVALIN_BINARY_DIR "/bin/korvalin" : program);
    ++m_starts;
    m_program = std::make_unique<testkit::ChildProcess>(
        command, m_environment, m_dir.path() / ("program-" + std::to_string(m_starts) + ".log"));
    ASSERT_TRUE(m_program->Started());
}

std::vector<std::pair<std::string, std::string>> ProfileSession::Requests() const
{
    std::vector<std::pair<std::string, std::string>> requests;
    std::istringstream in(ReadFile(m_dir.path() / "requests.log"));
    for (std::string line; std::getline(in, line);) {
        // A line is a path, a tab and the Cookie header. Without a tab the whole line is the path
        // and the cookies are empty.
        const auto tab = line.find('\t');
        requests.emplace_back(line.substr(0, tab),
                              tab == std::string::npos ? std::string() : line.substr(tab + 1));
    }
    return requests;
}

void ProfileSession::WaitUntilLoggedIn()
{
    const std::string loginPath = m_stay ? kRedirectPath : "/game.html";
    bool fetched = false;
    ASSERT_TRUE(WaitFor(
        [&] {
            const auto requests = Requests();
            // The log is read anew from the mark at each poll, so the flag starts over too; after
            // a timeout it holds the last poll's result and picks the failure message.
            fetched = false;
            for (std::size_t i = m_requestsBeforeStart; i < requests.size(); ++i) {
                // Paths are compared by prefix, so a query string does not matter. A further
                // request for the login page lands in this branch and is not taken as proof, even
                // if it carries the cookie.
                if (requests[i].first.rfind(loginPath, 0) == 0)
                    fetched = true;
                else if (fetched && CarriesLogin(requests[i].second, m_login))
                    return true;
            }
            return false;
        },
        30s))
        << (fetched
                ? "the program never sent back the login " + m_login + " that " + loginPath + " set"
                : "the program never fetched " + loginPath);
}

bool ProfileSession::PortalAskedFor() const
{
    const auto requests = Requests();
    for (std::size_t i = m_requestsBeforeStart; i < requests.size(); ++i) {
        if (requests[i].first.rfind(kRedirectPath, 0) == 0)
            return true;
    }
    return false;
}

::testing::AssertionResult ProfileSession::StartedLoggedIn(const std::string& login)
{
    // Empty means the portal was not asked for; an empty string means it was asked for without
    // cookies. The two fail with different messages.
    std::optional<std::string> cookie;
    WaitFor(
        [&] {
            const auto requests = Requests();
            // The search stops at the first portal request: a later one could carry a login made
            // during this run rather than one kept from the last.
            for (std::size_t i = m_requestsBeforeStart; i < requests.size() && !cookie; ++i) {
                if (requests[i].first.rfind(kRedirectPath, 0) == 0)
                    cookie = requests[i].second;
            }
            return cookie.has_value();
        },
        30s);
    if (!cookie)
        return ::testing::AssertionFailure() << "the portal was never asked for";
    if (!CarriesLogin(*cookie, login))
        return ::testing::AssertionFailure() << "the portal was asked for with the cookies \""
                                             << *cookie << "\", not login=" << login;
    return ::testing::AssertionSuccess();
}

std::vector<journey::XWindow> ProfileSession::Windows() const
{
    // Needs a started program, as m_program is dereferenced. Windows are looked up by its process
    // id, which a wrapper keeps by replacing itself with exec.
    return m_x->VisibleWindows(m_program->Pid());
}

std::optional<journey::XWindow>
ProfileSession::WaitForWindow(const std::function<bool(const journey::XWindow&)>& which,
                              std::chrono::milliseconds timeout)
{
    std::optional<journey::XWindow> found;
    WaitFor(
        [&] {
            for (const auto& window : Windows()) {
                if (which(window)) {
                    found = window;
                    return true;
                }
            }
            return false;
        },
        timeout);
    return found;
}

::testing::AssertionResult ProfileSession::SlowTheEnginesNetworkThread()
{
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return ::testing::AssertionFailure() << "the test's processors are unknown";
    int processor = 0;
    // Takes the lowest processor the test itself may use: with 2 and 3 allowed, that is 2. The
    // mask cannot be empty, so the loop ends.
    while (!CPU_ISSET(processor, &allowed))
        ++processor;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    bool slowed = false;
    // Threads started later take the processor of the thread that starts them.
    for (const auto& task :
         fs::directory_iterator("/proc/" + std::to_string(m_program->Pid()) + "/task")) {
        // On Linux the entries of /proc/<pid>/task are thread ids, which the scheduling calls
        // accept in place of a process id.
        const pid_t thread = std::stoi(task.path().filename().string());
        ::sched_setaffinity(thread, sizeof one, &one);
        std::string name = ReadFile(task.path() / "comm");
        // The kernel ends comm with a newline, which would spoil the comparison with the name.
        name.erase(name.find_last_not_of('\n') + 1);
        // SCHED_IDLE and SCHED_OTHER both require a static priority of 0.
        const sched_param idle{};
        if (name == kNetworkThreadName && ::sched_setscheduler(thread, SCHED_IDLE, &idle) == 0) {
            slowed = true;
            m_networkThread = thread;
        }
    }
    if (!slowed)
        return ::testing::AssertionFailure()
               << "the program has no thread named " << kNetworkThreadName << " to slow";
    return ::testing::AssertionSuccess();
}

void ProfileSession::RestoreTheEnginesNetworkThreadAfter(std::chrono::milliseconds delay)
{
    // Returns at once, with the id and delay copied into the thread. SlowTheEnginesNetworkThread
    // must have set the id, since 0 would mean the calling thread itself.
    m_restore = std::jthread([thread = m_networkThread, delay] {
        std::this_thread::sleep_for(delay);
        const sched_param normal{};
        ::sched_setscheduler(thread, SCHED_OTHER, &normal);
    });
}

void ProfileSession::QuitWithTheCross()
{
    const auto game = WaitForWindow(
        [](const journey::XWindow& w) {
            return w.geometry.size() != kLauncherSize && w.geometry.size() != kTipSize &&
                   w.geometry.width() > 600;
        },
        30s);
    ASSERT_TRUE(game) << "no game window";
    // GraphicButton1 at (380, 2), 32 x 27, on the title bar's right-hand panel.
    const QPoint cross =
        game->geometry.topLeft() +
        QPoint(game->geometry.width() - kFrameMargin - kPanel3Width + 396, kFrameMargin + 15);
    // Kept outside the wait because the box's id is needed below for the focus and to see it go.
    std::optional<journey::XWindow> box;
    // The first click may come before the window takes input.
    ASSERT_TRUE(WaitFor(
        [&] {
            m_x->MovePointer(cross);
            m_x->Click(cross);
            // Gives the box 3 s to appear before the cross is clicked again.
            box = WaitForWindow(
                [](const journey::XWindow& w) { return w.name.rfind(kQuitBoxTitle, 0) == 0; }, 3s);
            return box.has_value();
        },
        30s))
        << "the cross opened no quit box";
    // The window manager activates the box as it maps it; where it has not within a while, the
    // box is given the keyboard focus directly.
    if (!WaitFor([&] { return m_x->ActiveWindow() == box->id; }, 10s))
        testkit::Run({"xdotool", "windowfocus", "--sync", std::to_string(box->id)}, m_environment);
    // Yes is the box's default button; the key is pressed again while the box stays.
    const auto boxGone = [&] {
        // The box is recognised by its id, so another window with the same title does not count as
        // this one.
        const auto windows = Windows();
        return std::none_of(windows.begin(), windows.end(),
                            [&](const journey::XWindow& w) { return w.id == box->id; });
    };
    EXPECT_TRUE(WaitFor(
        [&] {
            m_x->Key("Return");
            return WaitFor(boxGone, 3s);
        },
        30s))
        << "the quit box did not take Yes";
}

void ProfileSession::ClickTheTipsCloseButton(const std::function<void()>& clicked)
{
    const auto tip =
        WaitForWindow([](const journey::XWindow& w) { return w.geometry.size() == kTipSize; }, 40s);
    ASSERT_TRUE(tip) << "no close tip";
    // No desktop icon manager runs, so the tip stands in the work area's corner, left of and
    // above its anchor, with its close button at the left. The count-down would end the process
    // some 7 s after the tip shows.
    m_x->Click(tip->geometry.topLeft() + QPoint(20 + 17, 20 + 17));
    // Called between the click and the wait, so a delay started here runs while the program is
    // ending. An empty function would throw if called.
    if (clicked)
        clicked();
    // The 5 s are shorter than the count-down, so an end brought by the count-down is not mistaken
    // for the button's.
    EXPECT_TRUE(m_program->WaitForExit(5s)) << "the tip's close button did not end the program";
}

void ProfileSession::CloseTheLauncher()
{
    const auto launcher = WaitForWindow(
        [](const journey::XWindow& w) { return w.geometry.size() == kLauncherSize; }, 30s);
    ASSERT_TRUE(launcher) << "no launcher";
    // GraphicButton5 on Panel5 at (1148, 165).
    const QPoint close = launcher->geometry.topLeft() + QPoint(1148 + 15, 165 + 15);
    ASSERT_TRUE(WaitFor(
        [&] {
            m_x->MovePointer(close);
            m_x->Click(close);
            // Clicks again if the program still runs after 2 s. The exit code is not judged here;
            // ExpectEndWithZero does that.
            return m_program->WaitForExit(2s).has_value();
        },
        30s))
        << "the launcher's close button did not end the program";
}

void ProfileSession::ExpectEndWithZero(std::chrono::milliseconds within)
{
    const auto code = m_program->WaitForExit(within);
    // A missing code stops here, before it is dereferenced below.
    ASSERT_TRUE(code) << "the program did not end";
    EXPECT_EQ(*code, 0);
}

std::string ProfileSession::ProgramOutput() const
{
    // Reads the latest start's log, so a run's output has to be checked before the next
    // StartProgram.
    return ReadFile(m_dir.path() / ("program-" + std::to_string(m_starts) + ".log"));
}
