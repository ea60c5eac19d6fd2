// Prints the stack of a test process that crashes, so that a crash seen once on a busy machine
// says where it happened (addresses as binary(+offset), for addr2line). Linked into every test
// binary; a signal that already has a handler (a sanitizer's, the engine's) keeps it.
#include <csignal>
#include <execinfo.h>
#include <initializer_list>
#include <unistd.h>

namespace {

void PrintStack(int signal)
{
    void* frames[64];
    const int count = ::backtrace(frames, 64);
    static const char kHeading[] = "\n*** the test process crashed; its stack:\n";
    if (::write(STDERR_FILENO, kHeading, sizeof kHeading - 1) > 0)
        ::backtrace_symbols_fd(frames, count, STDERR_FILENO);
    // The default action then ends the process as the signal would have.
    std::signal(signal, SIG_DFL);
    std::raise(signal);
}

const bool kInstalled = [] {
    // Loads the unwinder now: the first backtrace call may allocate, which a crashed heap
    // would not survive.
    void* frame = nullptr;
    ::backtrace(&frame, 1);
    for (const int signal : {SIGSEGV, SIGBUS, SIGILL, SIGFPE}) {
        struct sigaction current = {};
        if (::sigaction(signal, nullptr, &current) == 0 && current.sa_handler == SIG_DFL)
            std::signal(signal, PrintStack);
    }
    return true;
}();

} // namespace
