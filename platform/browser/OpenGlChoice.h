#pragma once

#include "platform/browser/SoftwareOpenGl.h"

#include <QtGlobal>

namespace browser {

// Asks Qt for no OpenGL integration on X, for this process only, where IsSoftwareOpenGl holds
// for the session. Make it after the window-system platform is chosen and before the
// application object; call Forget once the application object exists, so that the programs this
// one starts (the default browser) make their own choice. Meanwhile Qt's warning that it can
// make no OpenGL context, which is what was asked for, is not passed on.
class SoftwareOpenGlChoice
{
public:
    SoftwareOpenGlChoice();
    bool Software() const { return m_software; }
    void Forget() const;

private:
    bool m_software = false;
};

} // namespace browser
