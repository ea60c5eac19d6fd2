#include "game_window/VezezGameForm.h"
#include "platform/desktop/DesktopServices.h"
#include "state/ProcessState.h"

// The game window's loopback server: its events, its start and stop, and the commands' hand-over
// to the UI thread.

void TForm2::WireServer()
{
    IdTCPServer1.SetMaxConnections(1);
    localserver::WireWindowServer(
        IdTCPServer1, localserver::ServerRole::GameWindow, *this,
        [this](std::u16string_view line) { m_services.DebugOutput(line); });
}

void TForm2::StartLocalServer()
{
    localserver::StartServer(IdTCPServer1, GamePort,
                             [this](std::u16string_view line) { m_services.DebugOutput(line); });
}

void TForm2::StopLocalServer()
{
    localserver::StopServer(IdTCPServer1, localserver::ServerRole::GameWindow);
}

void TForm2::PostNavigate(std::u16string)
{
    // The game window's server has no command that navigates.
}
