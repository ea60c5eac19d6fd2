/*
 * Ties a descriptor's lifetime to an object: a move hands the number on and leaves -1 behind, so
 * it is not closed twice.
 */
#pragma once

#include <utility>

namespace tcp {

// Owns one open descriptor and closes it when dropped. Move-only.
class FileDescriptor
{
public:
    FileDescriptor() = default;
    // Takes ownership of fd; a negative value, as a failed call returns, gives an object that
    // holds nothing.
    explicit FileDescriptor(int fd) : m_fd(fd) {}
    FileDescriptor(FileDescriptor&& other) noexcept : m_fd(std::exchange(other.m_fd, -1)) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { Reset(); }

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }
    void Reset();

private:
    int m_fd = -1;
};

} // namespace tcp
