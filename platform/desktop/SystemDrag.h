#pragma once

#include <cstdint>
#include <optional>

// The X window manager's own loop that moves or sizes a window while the pointer goes
// (_NET_WM_MOVERESIZE), over the connection of the program's windows.
namespace desktop {

// What the loop does: size the window at one of its sides or corners, or move it.
enum class DragDirection : std::uint32_t
{
    TopLeft = 0,
    Top = 1,
    TopRight = 2,
    Right = 3,
    BottomRight = 4,
    Bottom = 5,
    BottomLeft = 6,
    Left = 7,
    Move = 8,
};

// Hands the pointer to the window manager's loop for the window, as if it had begun at
// (rootX, rootY), where the left button went down: the window keeps the pressed point under
// the pointer however far the pointer went before. False where the windows are not on X or
// the window manager has no such loop.
bool StartSystemDrag(std::uint32_t window, std::int32_t rootX, std::int32_t rootY,
                     DragDirection direction);

// Ends the window manager's loop for the window, also one it has not taken up yet.
void CancelSystemDrag(std::uint32_t window);

// Whether the left mouse button is down at this moment, as the X server has it: a release the
// server has seen may still be on its way to the program. Nothing where the windows are not on
// X.
std::optional<bool> LeftButtonDownOnServer();

} // namespace desktop
