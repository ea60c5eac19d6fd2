/*
 * Sets one GIO metadata attribute on the file and drops the error, so callers cannot tell whether
 * it was stored.
 */
#include "TrustedMark.h"

#include <gio/gio.h>

namespace desktop {

void MarkTrusted(const std::string& path)
{
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    if (!g_file_set_attribute_string(file, "metadata::trusted", "true", G_FILE_QUERY_INFO_NONE,
                                     nullptr, &error))
        g_error_free(error);
    g_object_unref(file);
}

} // namespace desktop
