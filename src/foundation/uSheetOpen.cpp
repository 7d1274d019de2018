#include "uSheetOpen.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <utility>

namespace {

TSheetOpenFailedHandler& Handler()
{
    static TSheetOpenFailedHandler s_fnHandler;
    return s_fnHandler;
}

void OpenFailed(const QString& AFile, const QString& AWhy)
{
    QFile::remove(AFile);
    const QString sText =
        QCoreApplication::translate("TSheetTableExport", "The table could not be opened: %1").arg(AWhy);
    if (Handler())
        Handler()(sText);
    else
        qWarning("%s", qUtf8Printable(sText));
}

} // namespace

TSheetOpenFailedHandler SetSheetOpenFailedHandler(TSheetOpenFailedHandler AHandler)
{
    return std::exchange(Handler(), std::move(AHandler));
}

void OpenTemporaryWorkbook(const QString& AFile)
{
    // Not a child of anything: the program may end while the spreadsheet program still runs from it.
    auto* pOpener = new QProcess;
    pOpener->setStandardOutputFile(QProcess::nullDevice());
    pOpener->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(pOpener, &QProcess::finished, pOpener, [pOpener, AFile](int ACode, QProcess::ExitStatus AStatus) {
        pOpener->deleteLater();
        if (AStatus != QProcess::NormalExit || ACode != 0)
            OpenFailed(AFile, QCoreApplication::translate("TSheetTableExport",
                                                          "no program opens this file type (xdg-open ended with %1).")
                                  .arg(ACode));
    });
    QObject::connect(pOpener, &QProcess::errorOccurred, pOpener, [pOpener, AFile](QProcess::ProcessError AError) {
        if (AError != QProcess::FailedToStart)
            return;
        pOpener->deleteLater();
        OpenFailed(AFile, QCoreApplication::translate("TSheetTableExport", "the desktop's opener (xdg-open) is missing."));
    });
    pOpener->start(QStringLiteral("xdg-open"), {AFile});
}
