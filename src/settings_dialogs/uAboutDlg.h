#pragma once

// "About Brelvane": the program's name, icon, version with build date, the maker's notice and links
// to the maker's site, forum and e-mail. Shown modally by the main window.

#include "foundation/uDateTime.h"

#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QLocale;

// The maker's addresses behind the three links.
namespace AboutLinks {
inline const QString Site = QStringLiteral("https://brelvane.tamberlyn.example/");
inline const QString Forum = QStringLiteral("https://forum.tamberlyn.example/brelvane/");
inline const QString EMail = QStringLiteral("support@tamberlyn.example");
} // namespace AboutLinks

// "%s (%s)": the packed version as dotted text and the build date as the locale's short date
// (nothing in the brackets when the build time is unknown, 0).
QString AboutVersionText(uint32_t AVersion, TDateTime ABuildTime, const QLocale& ALocale);
// A new message to AAddress with the subject "Brelvane v<major>.<minor>" of the packed version,
// percent-encoded.
QString AboutMailUrl(const QString& AAddress, uint32_t AVersion);
// What a click on a link opens: the address the clicked link carries, else the link's fixed one.
QString AboutLinkTarget(const QString& AFixed, const QString& AClicked);
// Where the program keeps its data, one line each ("Database: ..."); a place not known (empty) gives
// no line.
QString AboutDataPlacesText(const QString& ADbFile, const QString& ADocDir, const QString& ASettingsFile,
                            const QString& ADebugLog);

class TfmAboutDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TfmAboutDlg(QWidget* AParent = nullptr);

    QLabel* labAppName = nullptr;
    QLabel* labAppVer = nullptr;
    QLabel* labSite = nullptr;
    QLabel* labEMail = nullptr;
    QLabel* labForum = nullptr;
    // The database, documents folder, settings file and debug log in use, selectable.
    QLabel* labDataPlaces = nullptr;

private:
    QLabel* AddLink(const QString& ACaption, const QString& AShown, const QString& AFixed);
    void OpenLink(const QString& AFixed, const QString& AClicked);
};

// The main window's "About": the dialog with AParent as parent, shown modally, then freed.
void ShowAboutDlg(QWidget* AParent);
