#pragma once

class QWebEnginePage;

namespace browser {

// Answers the page's requests for notification permission at once and without a prompt, by
// AllowsNotifications over the process's trusted hosts. Requests for other features are left as
// the engine has them.
void AnswerPermissionRequests(QWebEnginePage& page);

} // namespace browser
