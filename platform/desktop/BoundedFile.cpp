#include "platform/desktop/BoundedFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace desktop {

std::optional<std::string> ReadRegularFile(const std::filesystem::path& path, std::size_t mostBytes)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer. O_NOCTTY: a
    // terminal named here must not become the program's.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st = {};
    std::optional<std::string> content;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uintmax_t>(st.st_size) <= mostBytes) {
        // The size may change while the file is read; the count of bytes read is what holds.
        std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
        std::size_t got = 0;
        bool failed = false;
        for (;;) {
            if (got == text.size()) {
                if (text.size() > mostBytes)
                    break;
                text.resize(std::min(text.size() * 2, mostBytes + 1));
            }
            const auto n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                failed = n < 0;
                break;
            }
            got += static_cast<std::size_t>(n);
        }
        if (!failed && got <= mostBytes) {
            text.resize(got);
            content = std::move(text);
        }
    }
    ::close(fd);
    return content;
}

} // namespace desktop
