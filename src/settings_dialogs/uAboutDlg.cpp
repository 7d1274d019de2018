/*
 * Puts together the program's about box and opens its links. The text functions take their values
 * as arguments, while the constructor and RunningDataPlacesText fetch the live ones from the
 * program's globals. Each link label comes from AddLink, which ties a click to OpenLink; there
 * AboutLinkTarget picks the address and the shell opens it. The texts are worked out once, during
 * construction, so a dialog that is already open does not follow later changes.
 */
#include "settings_dialogs/uAboutDlg.h"

#include "app/uApp.h"
#include "app/uAppHelp.h"
#include "app/uAppMsgBox.h"
#include "foundation/Zyb.Application.h"
#include "foundation/uAppSettings.h"
#include "foundation/uFileUtils.h"
#include "foundation/uFormat.h"
#include "foundation/uShellUtils.h"
#include "storage/uDbDoc.h"
#include "ui_kit/uAppImages.h"
#include "ui_kit/uKitForms.h"
#include "ui_kit/uNextAnswer.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStringList>
#include <QUrl>
#include <QVBoxLayout>

#include <exception>

QString AboutVersionText(uint32_t AVersion, TDateTime ABuildTime, const QLocale& ALocale)
{
    const QString sDate =
        ABuildTime == 0 ? QString() : ALocale.toString(DateTimeToQDateTime(ABuildTime).date(), QLocale::ShortFormat);
    // With no build time sDate stays empty but the brackets remain, so version text 1.2 gives "1.2
    // ()".
    return Format(QObject::tr("%s (%s)"), {VersionToStr(AVersion), sDate});
}

QString AboutMailUrl(const QString& AAddress, uint32_t AVersion)
{
    // The minor number is the second lowest byte, except that a lowest byte of 0xFF makes it 0:
    // 0x0302 gives 3, 0x03FF gives 0.
    const int nMinor = (AVersion & 0xFF) == 0xFF ? 0 : static_cast<int>((AVersion >> 8) & 0xFF);
    const QString sSubject =
        Format(QStringLiteral("Brelvane v%d.%d"), {static_cast<int>(GetVersionMajor(AVersion)), nMinor});
    // The space in the subject must be encoded for the URL: "Brelvane v3.2" becomes
    // "Brelvane%20v3.2". The encoded bytes are plain ASCII, so reading them as Latin-1 loses
    // nothing.
    return QStringLiteral("mailto:") + AAddress + QStringLiteral("?subject=") +
           QString::fromLatin1(QUrl::toPercentEncoding(sSubject));
}

QString AboutLinkTarget(const QString& AFixed, const QString& AClicked)
{
    return AClicked.isEmpty() ? AFixed : AClicked;
}

QString AboutDataPlacesText(const QString& ADbFile, const QString& ADocDir, const QString& ASettingsFile,
                            const QString& ADebugLog)
{
    // Captions are paired with pointers to the arguments, so the paths are not copied; the order
    // here is the order of the lines shown.
    const std::pair<QString, const QString*> aPlaces[] = {{QObject::tr("Database: %1"), &ADbFile},
                                                          {QObject::tr("Documents folder: %1"), &ADocDir},
                                                          {QObject::tr("Settings file: %1"), &ASettingsFile},
                                                          {QObject::tr("Debug log: %1"), &ADebugLog}};
    QStringList a;
    for (const auto& [sCaption, pPath] : aPlaces)
        if (!pPath->isEmpty())
            a << sCaption.arg(QDir::toNativeSeparators(*pPath));
    // Joining puts a line break only between entries, so skipped places leave no blank lines, and
    // four empty paths give an empty string, which the constructor uses to hide the label.
    return a.join(QLatin1Char('\n'));
}

namespace {

// The places of the running program; empty where it has none (no database open, no settings file).
QString RunningDataPlacesText()
{
    // Each global is tested before use, so the dialog can also be built while one of them is null;
    // that place is passed as an empty string and loses its line.
    return AboutDataPlacesText(g_pDbDoc != nullptr ? g_pDbDoc->FileName() : QString(),
                               g_pApp != nullptr ? g_pApp->GetFullDocDirPath(false) : QString(),
                               g_pAppSettings != nullptr ? g_pAppSettings->FileName() : QString(),
                               g_pApp != nullptr ? g_pApp->GetFullDebugLogPath(false) : QString());
}

} // namespace

TfmAboutDlg::TfmAboutDlg(QWidget* AParent) : QDialog(AParent)
{
    setWindowTitle(tr("About Brelvane"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto pLogo = new QLabel(this);
    pLogo->setObjectName(QStringLiteral("imgAppLogo"));
    pLogo->setPixmap(AppMainIconPixmap(96));
    pLogo->setFixedSize(96, 96);

    labAppName = new QLabel(tr("Brelvane"), this);
    labAppName->setObjectName(QStringLiteral("labAppName"));
    QFont nameFont = labAppName->font();
    nameFont.setBold(true);
    // One and a half times the label's own size, so a 10 point font gives 15 points.
    nameFont.setPointSizeF(nameFont.pointSizeF() * 1.5);
    labAppName->setFont(nameFont);
    labAppVer = new QLabel(AboutVersionText(GetAppVersion(), GetModuleBuildTime(), QLocale()), this);
    labAppVer->setObjectName(QStringLiteral("labAppVer"));
    auto pNotice = new QLabel(tr("Copyright (c) Tamberlyn. All rights reserved."), this);

    auto pLinks = new QGridLayout;
    const uint32_t nVersion = GetAppVersion();
    labSite = AddLink(tr("Site: "), AboutLinks::Site, AboutLinks::Site);
    labForum = AddLink(tr("Forum: "), AboutLinks::Forum, AboutLinks::Forum);
    labEMail = AddLink(tr("E-Mail: "), AboutLinks::EMail, AboutMailUrl(AboutLinks::EMail, nVersion));
    labSite->setObjectName(QStringLiteral("labSite"));
    labForum->setObjectName(QStringLiteral("labForum"));
    labEMail->setObjectName(QStringLiteral("labEMail"));
    int nRow = 0;
    // This list sets the order on screen, whatever the order of creation above. The row number
    // rises only in the second addWidget, so a caption and its link share a row.
    for (QLabel* pLink : {labSite, labEMail, labForum}) {
        pLinks->addWidget(new QLabel(pLink->property("caption").toString(), this), nRow, 0);
        pLinks->addWidget(pLink, nRow++, 1);
    }

    labDataPlaces = new QLabel(RunningDataPlacesText(), this);
    labDataPlaces->setObjectName(QStringLiteral("labDataPlaces"));
    // Plain text keeps a path containing "<" or "&" from being read as markup.
    labDataPlaces->setTextFormat(Qt::PlainText);
    labDataPlaces->setTextInteractionFlags(Qt::TextSelectableByMouse);
    labDataPlaces->setVisible(!labDataPlaces->text().isEmpty());

    auto pText = new QVBoxLayout;
    pText->addWidget(labAppName);
    pText->addWidget(labAppVer);
    pText->addSpacing(8);
    pText->addWidget(pNotice);
    pText->addSpacing(8);
    pText->addLayout(pLinks);
    pText->addSpacing(8);
    pText->addWidget(labDataPlaces);
    pText->addStretch();

    auto pTop = new QHBoxLayout;
    pTop->addWidget(pLogo, 0, Qt::AlignTop);
    pTop->addSpacing(12);
    pTop->addLayout(pText, 1);

    auto pButtons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    QPushButton* btnOk = pButtons->button(QDialogButtonBox::Ok);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    connect(pButtons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto pMain = new QVBoxLayout(this);
    pMain->addLayout(pTop);
    pMain->addWidget(pButtons);
    // Ties the dialog's size to what its layout asks for, so the user cannot resize it and long
    // paths widen it.
    layout()->setSizeConstraint(QLayout::SetFixedSize);

    InstallHelpKey(this, HelpContext::hcAbout);
    ApplyDialogFont(this);
}

QLabel* TfmAboutDlg::AddLink(const QString& ACaption, const QString& AShown, const QString& AFixed)
{
    auto pLink = new QLabel(this);
    // The caption travels with the label as a property; the constructor reads it back when it
    // fills the grid.
    pLink->setProperty("caption", ACaption);
    pLink->setTextFormat(Qt::RichText);
    pLink->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // Both parts are escaped because the label reads them as HTML; an "&" in an address would
    // otherwise be taken as the start of an entity.
    pLink->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                       .arg(AFixed.toHtmlEscaped(), AShown.toHtmlEscaped()));
    // Links are not set to open externally, so QLabel emits linkActivated instead of opening them
    // itself. The fixed address is captured by value, as the reference parameter need not outlive
    // this call.
    connect(pLink, &QLabel::linkActivated, this,
            [this, AFixed](const QString& AClicked) { OpenLink(AFixed, AClicked); });
    return pLink;
}

void TfmAboutDlg::OpenLink(const QString& AFixed, const QString& AClicked)
{
    // This runs inside a Qt signal handler, and an exception must not pass through Qt's event
    // loop, so whatever ShellOpen throws is shown to the user here.
    try {
        ShellOpen(AboutLinkTarget(AFixed, AClicked), QString(), QString(), SW_SHOWNORMAL);
    } catch (...) {
        ShowAppException(std::current_exception());
    }
}

void ShowAboutDlg(QWidget* AParent)
{
    TfmAboutDlg dlg(AParent);
    ExecModalForm(dlg);
}
