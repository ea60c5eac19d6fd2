/*
 * Closes a held descriptor on reset and before taking over another's; -1 marks an object that
 * holds none.
 */
#include "FileDescriptor.h"

#include <unistd.h>

namespace tcp {

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    if (this != &other) {
        Reset();
        m_fd = std::exchange(other.m_fd, -1);
    }
    return *this;
}

void FileDescriptor::Reset()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace tcp
