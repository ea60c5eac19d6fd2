/*
 * Checks what SoftwareOpenGlChoice makes of the environment and of Qt's messages. Each test sets
 * the platform and software-rendering variables before it constructs the choice, then looks at
 * Software(), at the integration variable or at both, around a call to Forget(). The last test
 * also collects the messages that get through in a list shared with a plain function.
 */
#include "platform/browser/OpenGlChoice.h"

#include <QLoggingCategory>
#include <QString>
#include <QStringList>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>

namespace {

Q_LOGGING_CATEGORY(qpaGl, "qt.qpa.gl")

QStringList g_passed;

void Capture(QtMsgType, const QMessageLogContext&, const QString& text)
{
    g_passed.append(text);
}

// The variables the choice reads and writes, set for one test and put back after it.
class SoftwareOpenGlChoiceTest : public testing::Test
{
protected:
    void TearDown() override
    {
        // All three are removed whatever the test set, so no value leaks into the next test of the
        // process.
        for (const char* name :
             {"QT_QPA_PLATFORM", "LIBGL_ALWAYS_SOFTWARE", browser::kXcbGlIntegrationVariable})
            ::unsetenv(name);
    }

    static std::string Integration()
    {
        // getenv gives null for an unset variable, and a std::string must not be built from null;
        // the placeholder also tells unset from empty.
        const char* value = std::getenv(browser::kXcbGlIntegrationVariable);
        return value ? value : "<unset>";
    }
};

TEST_F(SoftwareOpenGlChoiceTest, AsksForNoIntegrationUntilForgotten)
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    const browser::SoftwareOpenGlChoice choice;
    EXPECT_TRUE(choice.Software());
    EXPECT_EQ(Integration(), "none");
    choice.Forget();
    EXPECT_EQ(Integration(), "<unset>");
}

TEST_F(SoftwareOpenGlChoiceTest, LeavesTheUsersIntegrationAlone)
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    ::setenv(browser::kXcbGlIntegrationVariable, "xcb_egl", 1);
    const browser::SoftwareOpenGlChoice choice;
    EXPECT_FALSE(choice.Software());
    // The value was there before the choice, so it has to outlive Forget() as well.
    choice.Forget();
    EXPECT_EQ(Integration(), "xcb_egl");
}

TEST_F(SoftwareOpenGlChoiceTest, PassesOnEveryMessageButQtsNoContextWarning)
{
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ::setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    g_passed.clear();
    // Installed before the choice is constructed, so that Capture receives what the choice passes
    // on.
    const auto original = qInstallMessageHandler(Capture);
    {
        const browser::SoftwareOpenGlChoice choice;
        qWarning("QXcbIntegration: Cannot create platform OpenGL context, neither GLX nor EGL "
                 "are enabled");
        qCWarning(qpaGl, "another OpenGL warning");
        choice.Forget();
    }
    // Begins like the dropped warning, but comes after Forget() and the choice's end, so it has to
    // arrive.
    qWarning("QXcbIntegration: Cannot create platform OpenGL context, after");
    qInstallMessageHandler(original);
    EXPECT_EQ(g_passed,
              QStringList({"another OpenGL warning",
                           "QXcbIntegration: Cannot create platform OpenGL context, after"}));
}

} // namespace
