#pragma once

#include <cstdint>

// The values that live for the whole process and are shared between the three windows. They are
// written and read on the UI thread only.

class TForm1;
class TForm2;
class TForm3;

// The windows, set when each is created and valid until the process ends.
extern TForm1* Form1; // launcher, the main window
extern TForm2* Form2; // game window
extern TForm3* Form3; // close-tip window

// Selects the portal's redirect page; 0 selects the launcher's manual address mode.
extern std::int32_t JumpId;
// True until the launcher's first blank page has been decorated.
extern bool FirstBlankLoad;

// The ports the loopback servers try first; every failed activation moves them up by one.
extern std::uint16_t LauncherPort;
extern std::uint16_t GamePort;

// Done first by every end of the process through exit(0) (the close tip's count-down and close
// button, the exit sequence's failure path): what start-up set, which releases the windows and
// has the browser engine write the profile (cookies above all) to disk. Nothing when unset.
void PrepareExit();
void SetExitPreparation(void (*preparation)());

#include <string>
#include <string_view>

// The application title: the executable's file name up to its first '.', every letter after the
// first in lower case. The error box and the notification-area icon show it.
std::string ApplicationTitleFor(std::string_view executableFileName);
