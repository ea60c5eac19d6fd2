/*
 * Reads a folder's icon metadata in a detached thread and hands over what has arrived by a
 * deadline. The constructor starts ReadFolder, which adds one file at a time to the Shared state
 * under its lock; Take waits for the end or the deadline, moves the files out and cancels the
 * rest. Both sides own Shared, so neither has to wait for the other to finish.
 */
#include "platform/desktop/GioMetadata.h"

#include <condition_variable>
#include <gio/gio.h>
#include <mutex>
#include <thread>

namespace desktop {
namespace {

// The attributes GioIconPosition reads: the ones the GIO-based desktops store positions in.
constexpr const char* kPositionAttributes[] = {
    "metadata::nautilus-icon-position",
    "metadata::nemo-icon-position",
    "metadata::monitor",
    "metadata::caja-icon-position",
};
// Must name everything in kPositionAttributes, since GIO returns only what was asked for, and
// standard::name, from which InfoOf builds the path.
constexpr const char* kQueried = "standard::name,metadata::nautilus-icon-position,"
                                 "metadata::nemo-icon-position,metadata::monitor,"
                                 "metadata::caja-icon-position";

} // namespace

// What the caller and the thread that reads share; the last of them to let go frees it.
struct GioMetadataRead::Shared
{
    Shared() : cancel(g_cancellable_new()) {}
    ~Shared() { g_object_unref(cancel); }

    std::mutex lock;
    std::condition_variable changed;
    std::vector<GioFileInfo> files;
    bool over = false;  // the read has ended
    bool taken = false; // the caller has its files and wants no more
    GCancellable* cancel;
};

namespace {

GioFileInfo InfoOf(const std::filesystem::path& folder, GFileInfo* info)
{
    GioFileInfo file{(folder / g_file_info_get_name(info)).string(), {}};
    for (const char* attribute : kPositionAttributes) {
        if (!g_file_info_has_attribute(info, attribute))
            continue;
        // GIO hands over a newly allocated string, hence the g_free below.
        gchar* value = g_file_info_get_attribute_as_string(info, attribute);
        if (value)
            file.attributes.emplace_back(attribute, value);
        g_free(value);
    }
    return file;
}

void ReadFolder(const std::filesystem::path& folder, GioMetadataRead::Shared& shared)
{
    GFile* directory = g_file_new_for_path(folder.c_str());
    GFileEnumerator* files = g_file_enumerate_children(
        directory, kQueried, G_FILE_QUERY_INFO_NOFOLLOW_SYMLINKS, shared.cancel, nullptr);
    // The enumerator is null when the folder cannot be opened; the read then ends with no files.
    while (files) {
        // Null means the end, an error or a cancelled read alike; the files gathered before it
        // stay.
        GFileInfo* info = g_file_enumerator_next_file(files, shared.cancel, nullptr);
        if (!info)
            break;
        auto file = InfoOf(folder, info);
        g_object_unref(info);
        std::lock_guard guard(shared.lock);
        if (shared.taken)
            break;
        shared.files.push_back(std::move(file));
    }
    if (files)
        g_object_unref(files);
    g_object_unref(directory);
}

} // namespace

GioMetadataRead::GioMetadataRead(const std::filesystem::path& folder)
    : m_shared(std::make_shared<Shared>())
{
    // The thread may outlive this object, so it captures copies of the folder and the shared
    // pointer, never this.
    std::thread([folder, shared = m_shared] {
        ReadFolder(folder, *shared);
        std::lock_guard guard(shared->lock);
        shared->over = true;
        shared->changed.notify_all();
    }).detach();
}

GioMetadataRead::~GioMetadataRead()
{
    // A deadline of now waits for nothing; it only cancels a read still going on.
    Take(std::chrono::steady_clock::now());
}

std::vector<GioFileInfo> GioMetadataRead::Take(std::chrono::steady_clock::time_point deadline)
{
    std::vector<GioFileInfo> files;
    {
        std::unique_lock guard(m_shared->lock);
        m_shared->changed.wait_until(guard, deadline, [&] { return m_shared->over; });
        if (m_shared->taken)
            return files;
        // Set under the lock, so the reader adds nothing after the files have been moved out.
        m_shared->taken = true;
        files = std::move(m_shared->files);
    }
    g_cancellable_cancel(m_shared->cancel);
    return files;
}

} // namespace desktop
