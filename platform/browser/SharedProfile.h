#pragma once

#include <string>

class QWebEngineProfile;

namespace browser {

// The one profile of the process, shared by every browser: named and kept on disk, so that
// cookies and the HTTP cache survive a restart. Made on first use, once the application object
// exists; released while the application object is destroyed, after the pages that use it.
QWebEngineProfile* SharedProfile();

// The token that marks this process's page reports (see PageReports.h).
const std::string& ReportToken();

} // namespace browser
