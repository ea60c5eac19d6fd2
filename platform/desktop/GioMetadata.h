#pragma once

#include "platform/desktop/IconPositions.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <vector>

namespace desktop {

// The icon-position metadata that GIO keeps for the files of one folder (the attributes that
// GioIconPosition reads), read by the GIO library in this process beside the caller. GIO's
// metadata service and the folder's file system may take as long as they like: the read goes on
// in a thread of its own, and Take gives what was read by the deadline and leaves the rest.
class GioMetadataRead
{
public:
    explicit GioMetadataRead(const std::filesystem::path& folder);
    ~GioMetadataRead();
    GioMetadataRead(const GioMetadataRead&) = delete;
    GioMetadataRead& operator=(const GioMetadataRead&) = delete;

    // Each file read so far, in the folder's own order, with its path and whichever of the
    // attributes it has; waits until the read is over or the deadline has passed, then stops
    // the read. Once only.
    std::vector<GioFileInfo> Take(std::chrono::steady_clock::time_point deadline);

    struct Shared;

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace desktop
