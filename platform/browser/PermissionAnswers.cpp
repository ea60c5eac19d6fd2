/*
 * Settles a page's notification requests inside the signal handler, by testing the requesting
 * origin against the trusted hosts.
 */
#include "PermissionAnswers.h"

#include "PagePermission.h"

#include <QWebEnginePage>

namespace browser {

void AnswerPermissionRequests(QWebEnginePage& page)
{
    // The page is also the connection's context object, so the connection ends with it and the
    // captured reference is not used afterwards.
    QObject::connect(&page, &QWebEnginePage::featurePermissionRequested, &page,
                     [&page](const QUrl& origin, QWebEnginePage::Feature feature) {
                         if (feature != QWebEnginePage::Notifications)
                             return;
                         // The hosts are asked for at each request, not once when connecting.
                         const bool allowed = AllowsNotifications(origin.toString().toStdString(),
                                                                  ProcessTrustedHosts());
                         page.setFeaturePermission(origin, feature,
                                                   allowed
                                                       ? QWebEnginePage::PermissionGrantedByUser
                                                       : QWebEnginePage::PermissionDeniedByUser);
                     });
}

} // namespace browser
