#pragma once

#include <string>

class QWebEngineProfile;
class QWebEngineScript;

namespace browser {

class CookieKeeper;

// The one profile of the process, shared by every browser: named and kept on disk, so that
// persistent cookies and the HTTP cache survive a restart; session cookies end with the process.
// Made on first use, once the application object exists; released while the application object
// is destroyed, after the pages that use it.
QWebEngineProfile* SharedProfile();

// The keeper of the shared profile's cookies, through which its HTTP cache is cleared.
CookieKeeper& SharedCookieKeeper();

// The token that marks this process's page reports (see PageReports.h).
const std::string& ReportToken();

// The report script, marked with the token, for each page's own scripts (see PageScripts.h): the
// engine gives the profile's scripts only to the first renderer, never to one that replaces it.
QWebEngineScript PageReportScript();

} // namespace browser
