/*
 * Ties a QProcess to the life of an object, so the program is ended even when a test returns
 * early.
 */
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// A program the test started; asked to end, then made to, when the object goes.
class RunningProgram
{
public:
    RunningProgram(const QString& program, const QStringList& arguments,
                   const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        // Output goes to the null device, so nothing piles up in the test that it would have to
        // read.
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, arguments);
    }
    ~RunningProgram()
    {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            // Reached when the program has not ended within five seconds of being asked. The
            // second wait lets it finish before the QProcess is destroyed.
            m_process.kill();
            m_process.waitForFinished();
        }
    }
    bool Started() { return m_process.waitForStarted(); }

private:
    QProcess m_process;
};
