/*
 * Defines the process-wide values, the hook run before exit and the derivation of the application
 * title.
 */
#include "ProcessState.h"

TForm1* Form1 = nullptr;
TForm2* Form2 = nullptr;
TForm3* Form3 = nullptr;

std::int32_t JumpId = 7;
bool FirstBlankLoad = true;

std::uint16_t LauncherPort = KORVALIN_LAUNCHER_PORT;
std::uint16_t GamePort = KORVALIN_GAME_PORT;

namespace {
void (*exitPreparation)() = nullptr;
} // namespace

void PrepareExit()
{
    if (exitPreparation)
        exitPreparation();
}

void SetExitPreparation(void (*preparation)())
{
    exitPreparation = preparation;
}

std::string ApplicationTitleFor(std::string_view executableFileName)
{
    // With no '.', find gives npos and the whole name is kept; "MyGame.v2.bin" becomes "Mygame".
    // Only ASCII letters are lowered, whatever the locale.
    std::string title(executableFileName.substr(0, executableFileName.find('.')));
    for (std::size_t i = 1; i < title.size(); ++i) {
        if (title[i] >= 'A' && title[i] <= 'Z')
            title[i] = static_cast<char>(title[i] - 'A' + 'a');
    }
    return title;
}
