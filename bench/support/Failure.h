#pragma once

#include <functional>
#include <stdexcept>
#include <string>

namespace bench {

class ProgramRun;

// A benchmark that cannot go on. Thrown, so that the runs and servers in scope are taken down
// on the way out; main reports it (Report) and ends with exit code 1.
class Failure : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Throws a Failure naming the failed step and the system's error text (errno).
[[noreturn]] void Fail(const char* what);
// Throws a Failure naming what the run did not do, with the program's output so far.
[[noreturn]] void Fail(const ProgramRun& run, const std::string& what);

// Runs a benchmark's body and turns any error it throws into a report on standard error and
// exit code 1.
int Report(const std::function<void()>& body);

} // namespace bench
