// The program as it is, except that showing the desktop fails at the quit, so that the exit
// sequence takes its failure path, which ends the process with exit(0) at once.
#include "app/StartUp.h"
#include "game_window/VezezGameForm.h"
#include "launcher/VezezEnterForm.h"
#include "state/ProcessState.h"

#include <memory>

namespace {

// The system's services, but for the desktop, which cannot be shown.
class FailingDesktop : public desktop::DesktopServices
{
public:
    explicit FailingDesktop(desktop::DesktopServices& system) : m_system(system) {}

    desktop::ExecutableNaming Naming() const override { return m_system.Naming(); }
    std::u16string ExecutablePath() const override { return m_system.ExecutablePath(); }
    std::u16string DesktopDirectory() const override { return m_system.DesktopDirectory(); }
    std::u16string ProgramsFolder() const override { return m_system.ProgramsFolder(); }
    std::u16string StartupFolder() const override { return m_system.StartupFolder(); }
    std::uint32_t UserId() const override { return m_system.UserId(); }
    std::optional<desktop::FileAccess> AccessOf(const std::u16string& path) const override
    {
        return m_system.AccessOf(path);
    }
    void CreateShortcutFile(const std::u16string& target, const std::u16string& description,
                            const std::u16string& baseName) override
    {
        m_system.CreateShortcutFile(target, description, baseName);
    }
    desktop::DesktopToggle ToggleDesktop() override { return desktop::DesktopToggle::Failed; }
    std::vector<desktop::DesktopIcon> DesktopIcons() override { return m_system.DesktopIcons(); }
    void OpenAddress(const std::u16string& address) override { m_system.OpenAddress(address); }
    void DebugOutput(std::u16string_view line) override { m_system.DebugOutput(line); }

private:
    desktop::DesktopServices& m_system;
};

} // namespace

int main(int argc, char** argv)
{
    std::unique_ptr<FailingDesktop> failing;
    FormFactories factories = DefaultFormFactories();
    factories.createGameWindow = [&](desktop::DesktopServices& services) {
        failing = std::make_unique<FailingDesktop>(services);
        Form2 = new TForm2(*failing);
        Form2->SetPortalWindow(Form1);
    };
    return RunApplication(argc, argv, factories);
}
