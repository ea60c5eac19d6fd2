/*
 * Builds the error texts that end a benchmark and turns a thrown error into the exit code.
 */
#include "Failure.h"

#include "ProgramRun.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace bench {

// The text comes from errno, so callers holding an error code elsewhere store it there first.
void Fail(const char* what)
{
    throw Failure(std::string(what) + ": " + std::strerror(errno));
}

void Fail(const ProgramRun& run, const std::string& what)
{
    char when[64];
    std::snprintf(when, sizeof when, " (%.1f s after its start); its output:\n", run.Seconds());
    throw Failure(what + when + run.Output());
}

int Report(const std::function<void()>& body)
{
    try {
        body();
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.what());
        return 1;
    }
}

} // namespace bench
